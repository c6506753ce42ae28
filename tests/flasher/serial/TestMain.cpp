#include <QCoreApplication>

#include <gtest/gtest.h>

// The component's notices are queued events: the tests need an application
// object on the main thread to deliver them.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

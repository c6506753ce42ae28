#pragma once

#include <QFrame>

// A bar that lies over the foot of its parent, across its whole width, instead
// of taking a place in the parent's layout: showing or hiding it lays nothing
// out anew. The database build's status bar is one: the client area under it
// keeps its size, so a web page there is not drawn again at another size when
// the build starts and ends.
class FootBar : public QFrame
{
public:
    explicit FootBar(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
};

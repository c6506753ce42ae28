/* Holds a pseudo-terminal for wine to map a COM port to: prints the path of
 * its terminal end, then keeps the device end open until killed (or for five
 * minutes at most, so it never outlives the test). */
#include <pty.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

int main(void)
{
    int master, slave;
    char name[256];
    if (openpty(&master, &slave, name, NULL, NULL) != 0)
        return 1;
    close(slave);
    printf("%s\n", name);
    fflush(stdout);
    alarm(300);
    for (;;)
        pause();
}

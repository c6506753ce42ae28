/* Joins two pseudo-terminals as a null-modem cable joins two serial ports:
 * what one terminal end writes, the other reads. Prints the paths of the two
 * terminal ends, one a line, then relays until killed (or for ten minutes at
 * most, so it never outlives the test). It keeps both terminal ends open
 * itself, so a side nobody has opened yet never reads as hung up. */
#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

static int writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, (size_t)size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        data += n;
        size -= n;
    }
    return 0;
}

int main(void)
{
    int master[2], slave[2];
    char name[2][256];
    for (int i = 0; i < 2; ++i) {
        struct termios t;
        if (openpty(&master[i], &slave[i], name[i], NULL, NULL) != 0)
            return 1;
        /* Raw from the start: no echo, no line editing before wine sets the line. */
        tcgetattr(slave[i], &t);
        cfmakeraw(&t);
        tcsetattr(slave[i], TCSANOW, &t);
    }
    printf("%s\n%s\n", name[0], name[1]);
    fflush(stdout);
    alarm(600);
    char buf[4096];
    for (;;) {
        struct pollfd p[2] = {{master[0], POLLIN, 0}, {master[1], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(master[i], buf, sizeof buf);
            if (n > 0) {
                if (writeAll(master[1 - i], buf, n) != 0)
                    return 1;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                usleep(10000); /* not spinning on a line in trouble */
            }
        }
    }
}

// Placeholder: runs the command directly until the sandbox is built.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
int main(int argc, char **argv) {
    int i = 1;
    if (i < argc && argv[i][0] == '-' && argv[i][1] == '-' && argv[i][2] == 0)
        i++;
    if (i >= argc)
        return 2;
    setenv("VELS_SANDBOX_UNAVAILABLE", "the sandbox is not built yet", 1);
    execv(argv[i], argv + i);
    perror("execv");
    return 127;
}

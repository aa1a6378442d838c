// Entry point of the updater (placeholder until the command line is built).
int main() { return 0; }

// pellmar-cli: the batch command line (commands are added as they land).
int main() { return 0; }

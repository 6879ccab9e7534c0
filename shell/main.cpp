// Placeholder until the hosts land.
int main() { return 0; }

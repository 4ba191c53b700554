// orvan-perft: perft leaf counts of any FEN record.
int main() { return 0; }

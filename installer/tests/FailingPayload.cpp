// A payload that fails without unpacking anything: it ends with a code for which the installer
// has no words of its own, and leaves the program folder as it found it.
int main() { return 7; }

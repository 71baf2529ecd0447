// Linked with the whole of one library and only what that library declares
// it needs: a reference the library leaves to an undeclared one fails here.
int main() { return 0; }

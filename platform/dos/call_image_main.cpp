// The program of a call image (pc98_add_call_image): it does nothing, as
// its routines are called one by one from host code. Weak, so that the
// image's own sources may bring a main of their own.
__attribute__((weak)) int main() { return 0; }

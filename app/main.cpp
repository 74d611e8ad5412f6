#include "Quessel.h"

int main(int argc, char** argv) { return RunQuessel(argc, argv); }

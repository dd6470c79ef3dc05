#include "FrontMain.h"

int main(int argc, char* argv[])
{
    return runOrvelFront(argc, argv);
}

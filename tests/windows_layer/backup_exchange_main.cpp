// The Linux side of the container exchange with the Windows layer.

#include "exchange.h"

int main(int argc, char** argv)
{
    return orvane::backup::exchange::run(argc, argv);
}

/*
 * Copies the C argument array into strings; the exit status is run's.
 */
#include "app/application.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return orvane::app::run(std::vector<std::string>(argv, argv + argc));
}

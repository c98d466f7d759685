#include "engine/core/Log.h"

int main()
{
    eng::log::Info("racer");
    return 0;
}

/*
 * Registers three compiled-in resource trees; Q_INIT_RESOURCE must be used outside any namespace.
 */
#include "widgets/ProgramResources.h"

#include <QtGlobal>

void initZentrelResources()
{
    Q_INIT_RESOURCE(zentrel);
    Q_INIT_RESOURCE(logos);
    Q_INIT_RESOURCE(licences);
}

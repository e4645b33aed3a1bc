/*
 * Builds a visit record, stamping it with the current time.
 */
#include "visit.h"

Visit::Visit(Date arrivalDate, Date departureDate, LocationCoordinate2D coordinate)
    : arrivalDate(arrivalDate), departureDate(departureDate), coordinate(coordinate), timestamp(Date::now()) {
}

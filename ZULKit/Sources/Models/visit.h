#pragma once

#include "date.h"
#include "locationcoordinate.h"

// A stay at one place, as a location service reports it.
struct Visit {
    // The record's timestamp is the moment it is made.
    Visit(Date arrivalDate, Date departureDate, LocationCoordinate2D coordinate);

    Date arrivalDate;
    Date departureDate;
    LocationCoordinate2D coordinate;
    Date timestamp;
};

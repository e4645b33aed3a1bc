#pragma once

// A place on the earth: latitude and longitude in degrees (WGS 84), north and east positive.
struct LocationCoordinate2D {
    double latitude = 0.0;
    double longitude = 0.0;

    constexpr bool operator==(const LocationCoordinate2D&) const = default;
};

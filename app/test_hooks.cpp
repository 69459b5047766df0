/*
 * Keeps the replaceable status refresh and request places; the places sit in a function-local
 * static, so they are constructed before their first use.
 */
#include "app/test_hooks.h"

#include "app/service/service_page.h"

namespace {

std::optional<RequestPlaces>& places_override() {
    static std::optional<RequestPlaces> places;
    return places;
}

} // namespace

void (*ServiceStatusRefresh)() = ShowServiceStatus;

void SetRequestPlaces(std::optional<RequestPlaces> places) {
    places_override() = std::move(places);
}

RequestPlaces CurrentRequestPlaces() {
    return places_override().value_or(DefaultRequestPlaces());
}

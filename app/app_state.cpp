/*
 * Holds the one shared state, built on first use.
 */
#include "app/app_state.h"

AppState& TheAppState() {
    static AppState state;
    return state;
}

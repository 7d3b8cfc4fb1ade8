// The layout every plug-in object of a provider shares: the interface
// structure the library calls through, followed by a pointer to the
// object's own state, which holds the reference count. Also the guard that
// keeps exceptions inside the plug-in.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "ruxelab_provider.h"

namespace ruxelshell {

template <class Face, class State>
struct Object {
    Face face;
    State* state;
};

template <class State, class Face>
State& StateOf(Face* self) {
    return *reinterpret_cast<Object<Face, State>*>(self)->state;
}

// A new object with one reference; throws when memory runs out.
template <class Face, class State>
Face* NewObject(const decltype(Face::Ops) ops, State state) {
    auto* object = new Object<Face, State>{Face{ops}, nullptr};
    try {
        object->state = new State(std::move(state));
    } catch (...) {
        delete object;
        throw;
    }
    return &object->face;
}

// Drops one reference (the state's `refs`); the last one frees the object.
template <class State, class Face>
uint32_t Release(Face* self) {
    if (self == nullptr) return 0;
    auto* object = reinterpret_cast<Object<Face, State>*>(self);
    const uint32_t left = --object->state->refs;
    if (left == 0) {
        delete object->state;
        delete object;
    }
    return left;
}

// Runs an operation body; no exception leaves the plug-in.
template <class Body>
int32_t Guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return RUXEL_PROV_E_NO_MEMORY;
    } catch (...) {
        return RUXEL_PROV_E_FAIL;
    }
}

}  // namespace ruxelshell

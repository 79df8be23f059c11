#pragma once

#include <optional>
#include <utility>

#include "common/failure.h"

namespace tolvex {

// An object variable of a routine: it holds an object, or Nothing. A
// routine whose statements may each fail and be passed over keeps what it
// creates in such variables, so that a statement using an object that was
// never made (its creation failed and was ignored) fails in turn, as an
// unset object variable does, and never touches the missing object.
template<typename T>
class ObjectVar
{
public:
    ObjectVar() = default;
    ObjectVar(const ObjectVar &) = delete;
    ObjectVar &operator=(const ObjectVar &) = delete;

    // Makes a new object, releasing the one held before.
    template<typename... Args>
    T &emplace(Args &&...args)
    {
        m_object.reset();
        ++m_made;
        return m_object.emplace(std::forward<Args>(args)...);
    }
    // Releases the object: the variable holds Nothing.
    void reset() { m_object.reset(); }
    bool isNothing() const { return !m_object; }
    // How many objects the variable has held: tells a new object from the
    // one before, which lives at the same address.
    unsigned long made() const { return m_made; }

    // The object; fails with error 91 when there is none.
    T &operator*() const { return get(); }
    T *operator->() const { return &get(); }

private:
    T &get() const
    {
        if (!m_object)
            throw Failure(errors::ObjectNotSet, "Variable de objeto o bloque With no establecida");
        return *m_object;
    }

    // Like a reference, a variable that cannot be changed still gives an
    // object that can.
    mutable std::optional<T> m_object;
    unsigned long m_made = 0;
};

}   // namespace tolvex

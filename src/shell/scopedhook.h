// Sets a process-wide hook for a scope and puts back the one it replaced on every way out, so a
// test fixture cannot forget to restore the message sink, the file chooser, the data clipboard or
// the hints setting. The hook's setter gives back what it replaces:
//
//     TScopedHook sink(setMessageSink, &fSink);
#pragma once

#include <utility>

namespace fmx {

template <class T> class TScopedHook {
public:
    using Setter = T (*)(T);
    TScopedHook(Setter set, T value) : fSet(set), fPrevious(set(std::move(value))) {}
    ~TScopedHook() { fSet(std::move(fPrevious)); }
    TScopedHook(const TScopedHook&) = delete;
    TScopedHook& operator=(const TScopedHook&) = delete;

private:
    Setter fSet;
    T fPrevious;
};

// The hook's type comes from the setter (a derived sink or a lambda as the value).
template <class T, class V> TScopedHook(T (*)(T), V&&) -> TScopedHook<T>;

} // namespace fmx

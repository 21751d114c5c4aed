// A variable set for the duration of a scope: the saved value is written back on every way out.
#pragma once

template <class T> class VarSwitcher {
public:
    VarSwitcher(T& variable, T value) : target(variable), saved(variable) { variable = value; }
    ~VarSwitcher() { target = saved; }
    VarSwitcher(const VarSwitcher&) = delete;
    VarSwitcher& operator=(const VarSwitcher&) = delete;

private:
    T& target;
    T saved;
};

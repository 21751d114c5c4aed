// A filter's options as a table of slots: each an integer member, the settings value that stores it and the
// options panel's check box or radio button that shows it. The filters with options load them from their
// settings section, store them and exchange them with their panel through these two helpers.
#pragma once

#include <cstdint>

#include "compat/ui/Dialog.h"
#include "fileio/HVWFilter.h"
#include "platform/RegistryTool.h"

template <class Filter> struct FilterOptionSlot {
    const char16_t* valueName;
    int control;
    std::int32_t Filter::*member;
};

// Loads every slot whose value the section holds as a REG_DWORD (others keep their value), or stores all.
template <class Filter, std::size_t N>
void SerializeOptionSlots(Filter& filter, const FilterOptionSlot<Filter> (&slots)[N], RegistryTool& store,
                          bool load) {
    for (const FilterOptionSlot<Filter>& slot : slots) {
        if (load) {
            std::uint32_t raw = 0;
            if (store.QueryDWord(slot.valueName, raw)) filter.*slot.member = static_cast<std::int32_t>(raw);
        } else {
            store.WriteInt(slot.valueName, filter.*slot.member);
        }
    }
}

// Moves every slot to its control's check state or back (0 or 1).
template <class Filter, std::size_t N>
void ExchangeOptionSlots(Filter& filter, const FilterOptionSlot<Filter> (&slots)[N],
                         FilterOptionExchange& exchange) {
    for (const FilterOptionSlot<Filter>& slot : slots) {
        compat::ui::Control* control = exchange.dialog.FindControl(slot.control);
        if (!control) continue;
        if (exchange.saveAndValidate)
            filter.*slot.member = control->checked ? 1 : 0;
        else
            control->checked = filter.*slot.member != 0;
    }
}

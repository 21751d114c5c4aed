/*
 * Fills the element classes when the globals are built, and keeps the memory-pressure test and the
 * structure hook as process-wide pointers. The test pointer stays null until
 * mkInstallMemoryPressureHook runs.
 */
#include "chemcore/objects/mkGlobals.h"

#include <memory>
#include <unistd.h>

namespace {
void AddRange(mkSet& set, int first, int last) {
    for (int z = first; z <= last; ++z)
        set.SetMember(z);
}
} // namespace

mkGlobals::mkGlobals()
    : m_halogens(112), m_metals(256), m_queryElements(256), m_alkaliTransitionMetals(256),
      m_heteroElements(112) {
    for (int z : {9, 17, 35, 53, 85})
        m_halogens.SetMember(z);

    for (int z : {3, 4, 11, 12, 13})
        m_metals.SetMember(z);
    AddRange(m_metals, 19, 32);
    AddRange(m_metals, 37, 51);
    AddRange(m_metals, 55, 84);
    AddRange(m_metals, 87, 103);
    m_metals.SetMember(224);

    for (int z : {220, 221, 222, 223, 224, 229, 233, 235, 236, 237, 238, 239, 245})
        m_queryElements.SetMember(z);

    // The copy has to come before the removals below; passing false to SetMember takes an element
    // out. The generic metal 224 stays in.
    m_alkaliTransitionMetals.Copy(m_metals);
    for (int z : {4, 12, 13, 20, 31, 32, 38, 49, 50, 51, 56, 82, 83, 84, 88})
        m_alkaliTransitionMetals.SetMember(z, false);

    for (int z : {7, 8, 9, 15, 16, 17, 35, 53})
        m_heteroElements.SetMember(z);
}

mkGlobals::~mkGlobals() = default;

namespace {
// The object that installed the hook, and its test.
struct MemoryPressureInstaller {};
std::unique_ptr<MemoryPressureInstaller> gMemoryPressureInstaller;
mkMemoryPressureTest gMemoryPressureTest = nullptr;
} // namespace

bool mkIsMemoryLow() {
    const long total = sysconf(_SC_PHYS_PAGES);
    const long available = sysconf(_SC_AVPHYS_PAGES);
    // sysconf returns -1 when it cannot tell; memory then counts as not low, and a zero total
    // never reaches the division.
    if (total <= 0 || available < 0) return false;
    // The division truncates: 199 free pages of 1000 give 100 - 19 = 81, which is low, while 200
    // give 80, which is not.
    const long long load = 100 - static_cast<long long>(available) * 100 / total;
    return load > 80;
}

void mkInstallMemoryPressureHook() {
    if (gMemoryPressureInstaller) return;
    gMemoryPressureInstaller = std::make_unique<MemoryPressureInstaller>();
    gMemoryPressureTest = &mkIsMemoryLow;
}

mkMemoryPressureTest mkGetMemoryPressureTest() {
    return gMemoryPressureTest;
}
mkStructureHookFn mkStructureHook = nullptr;

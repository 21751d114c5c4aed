#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <set>
#include <vector>

#include "model/objects/ModelChildSet.h"

namespace {

// Distinct addresses to stand for members: the set only compares them.
std::vector<ModelObject*> Addresses(std::vector<char>& storage) {
    std::vector<ModelObject*> out;
    for (std::size_t k = 0; k < storage.size(); k += 8)
        out.push_back(reinterpret_cast<ModelObject*>(storage.data() + k));
    return out;
}

std::vector<ModelObject*> Members(const ModelChildSet& set) {
    return {set.begin(), set.end()};
}

} // namespace

// Members come out in address order whatever order they went in, in one run and across several, each once;
// erasing and look-ups agree with an ordered set of the same pointers.
TEST(ModelChildSet, KeepsAddressOrderAcrossRunsLikeAnOrderedSet) {
    for (const std::size_t count : {std::size_t(40), 3 * ModelChildSet::kRunLimit + 17}) {
        std::vector<char> storage(8 * count);
        const std::vector<ModelObject*> ascending = Addresses(storage);
        const std::vector<ModelObject*> descending(ascending.rbegin(), ascending.rend());
        std::vector<ModelObject*> shuffle = ascending;
        std::shuffle(shuffle.begin(), shuffle.end(), std::mt19937(7));
        const std::vector<ModelObject*>& shuffled = shuffle;
        // Two interleaved ascending streams, as two pools handing out slots in turn.
        std::vector<ModelObject*> streams;
        for (std::size_t k = 0; k < count / 2; ++k) {
            streams.push_back(ascending[k]);
            streams.push_back(ascending[count / 2 + k]);
        }
        for (std::size_t k = 2 * (count / 2); k < count; ++k)
            streams.push_back(ascending[k]);
        const std::vector<ModelObject*>& interleaved = streams;

        for (const std::vector<ModelObject*>* order : {&ascending, &descending, &shuffled, &interleaved}) {
            ModelChildSet set;
            std::set<ModelObject*> oracle;
            for (ModelObject* object : *order) {
                EXPECT_TRUE(set.Insert(object));
                oracle.insert(object);
            }
            EXPECT_FALSE(set.Insert((*order)[count / 3])); // a member already
            ASSERT_EQ(set.size(), count);
            EXPECT_EQ(Members(set), std::vector<ModelObject*>(oracle.begin(), oracle.end()));

            // Every third member out, in the insertion order; then look-ups of every address.
            for (std::size_t k = 0; k < count; k += 3) {
                EXPECT_TRUE(set.Erase((*order)[k]));
                EXPECT_FALSE(set.Erase((*order)[k]));
                oracle.erase((*order)[k]);
            }
            EXPECT_EQ(set.size(), oracle.size());
            EXPECT_EQ(Members(set), std::vector<ModelObject*>(oracle.begin(), oracle.end()));
            for (ModelObject* object : ascending)
                EXPECT_EQ(set.Contains(object), oracle.count(object) == 1);

            // The rest dropped by a test, then all erased one by one down to empty.
            set.EraseIf([&](const ModelObject* object) { return object < ascending[count / 2]; });
            std::erase_if(oracle, [&](const ModelObject* object) { return object < ascending[count / 2]; });
            EXPECT_EQ(Members(set), std::vector<ModelObject*>(oracle.begin(), oracle.end()));
            for (ModelObject* object : oracle)
                EXPECT_TRUE(set.Erase(object));
            EXPECT_TRUE(set.empty());
            EXPECT_EQ(set.begin(), set.end());
        }
    }
}

// The rule-based atom typer: candidate order, the fit of an entry, partner rules with their undo, the
// implicit hydrogen, the rectification pass, seeds, and its bounds on deep and backtracking searches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forcefield/typing/ModelAtomTyping.h"
#include "forcefield/typing/VrtOldAtomTypeSetter.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/ModelPerception.h"
#include "parameters/ParameterSet.h"
#include "tests/support/ScopedParameterTables.h"
#include "tests/support/TyperPeers.h"

namespace {

// The typer installed for one test; the tables go back to having none.
struct ScopedTyper {
    ScopedTyper() { InstallOldTypeSetter(); }
    ~ScopedTyper() { SetOldTypeSetterHooks({}); }
};

// A small molecule in a model set, seen as a connection table.
class Molecule : public VrtConnectionTable {
public:
    // Atoms from "C", "O+", "N-" ... (a sign sets the formal charge); ring size 0.
    explicit Molecule(const std::vector<std::string>& atoms) {
        for (std::string symbol : atoms) {
            Atom* atom = set_->CreateAtom();
            int charge = 0;
            if (symbol.back() == '+' || symbol.back() == '-') {
                charge = symbol.back() == '+' ? 1 : -1;
                symbol.pop_back();
            }
            atom->SetSymbol(symbol);
            atom->SetFormalCharge(charge);
        }
    }
    // order 1-3; order 5 is a single bond marked delocalised.
    Molecule& Bond(int a, int b, int order = 1) {
        ::Bond* bond = set_->CreateBond(set_->GetAtoms()[a], set_->GetAtoms()[b]);
        bond->SetOrder(order == 5 ? 1 : order);
        if (order == 5) bond->SetDelocalized(true);
        return *this;
    }
    Atom* At(int i) { return set_->GetAtoms()[static_cast<std::size_t>(i)]; }
    ModelObjectSet& Set() { return *set_; }

    int GetNumAtoms() const override { return set_->GetNumAtoms(); }
    VrtAtom* GetAtom(int i) const override { return set_->GetAtoms()[static_cast<std::size_t>(i)]; }
    VrtAtom* GetAtom(int i) override { return set_->GetAtoms()[static_cast<std::size_t>(i)]; }
    int GetNumBonds() const override { return set_->GetNumBonds(); }
    VrtBond* GetBond(int i) const override { return set_->GetBonds()[static_cast<std::size_t>(i)]; }
    VrtBond* GetBond(int i) override { return set_->GetBonds()[static_cast<std::size_t>(i)]; }

private:
    std::unique_ptr<ViewableModel> set_ = std::make_unique<ViewableModel>();
};

AtomTypeEntry Type(const std::string& name, const std::string& symbol, int d = 0, int t = 0, int deloc = 0) {
    AtomTypeEntry e = TestAtomType(name, symbol, kGeometryTetrahedral);
    e.Double = d;
    e.Triple = t;
    e.Delocalized = deloc;
    return e;
}

AtomTypeEntry Bound(AtomTypeEntry e, int order) {
    e.BoundToOrder = order;
    return e;
}

// The names of the types given, "-" for an untyped atom.
std::string Names(const std::vector<const AtomTypeEntry*>& types) {
    std::string text;
    for (const AtomTypeEntry* type : types)
        text += (text.empty() ? "" : " ") + (type ? type->Name : "-");
    return text;
}

// A building table whose entries name their bound-to types by index.
CqvTblAtomType& InstallTable(ScopedParameterTables& tables, const std::vector<AtomTypeEntry>& entries,
                             const std::vector<std::string>& boundTo,
                             const std::vector<std::pair<int, std::string>>& rectifications = {}) {
    return tables.InstallBuildingTypes(entries, rectifications, boundTo);
}

TEST(OldAtomTypeSetter, CandidatesGoFromTheMostDemandingAndTiesKeepTableOrder) {
    ScopedTyper typer;
    ScopedParameterTables tables;
    AtomTypeEntry ring = Type("C ring", "C");
    ring.MaxRing = 3;
    CqvTblAtomType& table =
        InstallTable(tables,
                     {Type("C plain", "C"), ring, Type("C alkyne", "C", 0, 1), Bound(Type("C to H", "C"), 1),
                      Bound(Type("C to O", "C"), 2), Type("C aromatic", "C", 0, 0, 2),
                      Type("C allene", "C", 2), Type("C pi", "C", 1, 0, 1), Type("O", "O"), Type("H", "H")},
                     {"", "", "", "H", "O", "", "", "", "", ""});
    VrtOldAtomTypeSetter* setter = table.GetOldTypeSetter();
    ASSERT_NE(setter, nullptr);
    EXPECT_EQ(table.GetOldTypeSetter(), setter) << "one typer per table";
    std::vector<std::string> order;
    for (const AtomTypeEntry* e : setter->Candidates("C"))
        order.push_back(e->Name + ":" + std::to_string(VrtOldAtomTypeSetter::CandidateScore(e)));
    EXPECT_EQ(order, (std::vector<std::string>{"C aromatic:40", "C allene:40", "C pi:40", "C alkyne:20",
                                               "C to O:15", "C to H:10", "C ring:1", "C plain:0"}));
    EXPECT_TRUE(setter->Candidates("N").empty());
}

TEST(OldAtomTypeSetter, ATableDestroysItsTyperWithTheHooksThatMadeIt) {
    static int made = 0, destroyed = 0;
    made = destroyed = 0;
    OldTypeSetterHooks counting;
    counting.create = [](CqvTblAtomType& table) {
        ++made;
        return new VrtOldAtomTypeSetter(&table);
    };
    counting.destroy = [](VrtOldAtomTypeSetter* setter) {
        ++destroyed;
        delete setter;
    };
    SetOldTypeSetterHooks(counting);
    {
        ScopedParameterTables tables;
        CqvTblAtomType& table = tables.InstallBuildingTypes({Type("C", "C")});
        table.GetOldTypeSetter();
        table.GetOldTypeSetter();
        SetOldTypeSetterHooks({});
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(destroyed, 1) << "the hooks were gone when the table went";
}

TEST(OldAtomTypeSetter, EntriesFitByChargeRingAndBondCounts) {
    ScopedTyper typer;
    ScopedParameterTables tables;
    AtomTypeEntry cation = Type("N cation", "N");
    cation.Charge = 1.0;
    AtomTypeEntry three = Type("C three", "C");
    three.MaxRing = 3;
    CqvTblAtomType& table = InstallTable(
        tables,
        {Type("O carbonyl", "O", 1), Bound(Type("O hydroxyl", "O"), 1), Type("O ether", "O"), Type("H", "H"),
         Type("C double", "C", 1), Type("C one deloc", "C", 0, 0, 1), Type("C two deloc", "C", 0, 0, 2),
         Type("C plain", "C"), three, cation, Type("N", "N"), Type("S any", "S", 0, 0, 3)},
        {"", "H"});
    VrtOldAtomTypeSetter& setter = *table.GetOldTypeSetter();

    Molecule ketone({"C", "O", "C", "C"});
    ketone.Bond(0, 1, 2).Bond(0, 2).Bond(0, 3);
    EXPECT_EQ(Names(setter.TypeAtoms(ketone, true, false)), "C double O carbonyl C plain C plain");
    Molecule alcohol({"C", "O"});
    alcohol.Bond(0, 1);
    EXPECT_EQ(Names(setter.TypeAtoms(alcohol, true, false)), "C plain O hydroxyl")
        << "a hydroxyl bound to H takes its type without the hydrogen present";
    Molecule allene({"C", "C", "C"});
    allene.Bond(0, 1, 2).Bond(1, 2, 2);
    EXPECT_EQ(Names(setter.TypeAtoms(allene, true, false)), "C double C plain C double")
        << "two double bonds: Double 1 does not fit, Double 0 sets no condition";
    Molecule deloc({"C", "C", "C", "S"});
    deloc.Bond(0, 1, 5).Bond(1, 2, 5).Bond(1, 3, 5);
    EXPECT_EQ(Names(setter.TypeAtoms(deloc, true, false)), "C one deloc C two deloc C one deloc S any")
        << "Delocalized 1 is exactly one, 2 at least two, 3 no condition";
    Molecule ammonium({"N+", "C"});
    ammonium.Bond(0, 1);
    EXPECT_EQ(Names(setter.TypeAtoms(ammonium, true, false)), "N cation C plain")
        << "formal charge +1 stands in for the partial charge";
    EXPECT_EQ(Names(setter.TypeAtoms(ammonium, false, false)), "N C plain") << "not when charges are guessed";
    ammonium.At(0)->SetPartialCharge(1.0);
    EXPECT_EQ(Names(setter.TypeAtoms(ammonium, false, false)), "N cation C plain")
        << "the partial charge fits";
    Molecule ring({"C", "C", "C"});
    ring.Bond(0, 1).Bond(1, 2).Bond(2, 0);
    for (int i = 0; i < 3; ++i)
        ring.At(i)->SetRingSize(3);
    EXPECT_EQ(Names(setter.TypeAtoms(ring, true, false)), "C three C three C three");
    ring.At(1)->SetRingSize(4);
    EXPECT_EQ(Names(setter.TypeAtoms(ring, true, false)), "C three C plain C three");
    EXPECT_FALSE(setter.Failed());
}

TEST(OldAtomTypeSetter, APartnerRuleThatFailsIsUndoneAndTheNextCandidateTried) {
    ScopedTyper typer;
    ScopedParameterTables tables;
    // N amide needs a C carbonyl partner; a carbon is C carbonyl only with a double-bonded O carbonyl.
    CqvTblAtomType& table =
        InstallTable(tables,
                     {Bound(Type("N amide", "N"), 1), Type("N amine", "N"),
                      Bound(Type("C carbonyl", "C", 1), 2), Type("C alkene", "C", 1), Type("C alkane", "C"),
                      Type("O carbonyl", "O", 1), Type("O", "O"), Type("H", "H"), Type("H on N", "H")},
                     {"C carbonyl", "", "O carbonyl", "", "", "", "", "", ""}, {{1, "H on N"}, {4, "H"}});
    VrtOldAtomTypeSetter& setter = *table.GetOldTypeSetter();

    Molecule amide({"N", "C", "O", "H"});
    amide.Bond(0, 1).Bond(1, 2, 2).Bond(0, 3);
    EXPECT_EQ(Names(setter.TypeAtoms(amide, true, false)), "N amide C carbonyl O carbonyl H");

    // An enamine: the carbon's double bond is to carbon, so C carbonyl finds no partner and the carbon is
    // C alkene; that is not the type the nitrogen needs, so its attempt is undone and N amine taken. The
    // carbon is typed again in its own turn; the hydrogen takes the rectification type N amine names.
    Molecule enamine({"N", "C", "C", "H"});
    enamine.Bond(0, 1).Bond(1, 2, 2).Bond(0, 3);
    EXPECT_EQ(Names(setter.TypeAtoms(enamine, true, false)), "N amine C alkene C alkene H on N");

    // A partner whose type held only while the atom tried a candidate loses it when the candidate fails:
    // "Y" needs a carbon of "C to X"; "C to X" needs a nitrogen of "X", not "Y".
    ScopedParameterTables undo;
    CqvTblAtomType& cross = InstallTable(
        undo, {Bound(Type("C to X", "C"), 1), Type("C plain", "C"), Bound(Type("Y", "N"), 1), Type("X", "N")},
        {"X", "", "C to X", ""});
    Molecule cn({"C", "N"});
    cn.Bond(0, 1);
    EXPECT_EQ(Names(cross.GetOldTypeSetter()->TypeAtoms(cn, true, false)), "C plain X")
        << "the nitrogen is typed again in its own turn, next to a plain carbon";

    // A partner already typed before keeps its type, whether or not it fits the rule.
    std::vector<const AtomTypeEntry*> seeds = {nullptr, table.FindByName("C alkane")};
    EXPECT_EQ(Names(setter.TypeAtomsSeeded(amide, seeds, true, false)), "N amine C alkane O carbonyl H on N");
    EXPECT_EQ(Names(seeds), "N amine C alkane O carbonyl H on N") << "the result is written into the seeds";

    // The second pass lets uncharged entries fit atoms whose charge fits nothing.
    Molecule charged({"C", "C"});
    charged.Bond(0, 1);
    charged.At(0)->SetPartialCharge(0.5);
    charged.At(1)->SetPartialCharge(0.5);
    EXPECT_EQ(Names(setter.TypeAtoms(charged, false, false)), "- -");
    EXPECT_EQ(Names(setter.TypeAtoms(charged, false, true)), "C alkane C alkane");
}

TEST(OldAtomTypeSetter, TheRectificationPassOverridesAnEarlierHydrogenType) {
    ScopedTyper typer;
    ScopedParameterTables tables;
    CqvTblAtomType& table = InstallTable(
        tables, {Bound(Type("H on C", "H"), 1), Type("C", "C"), Type("H", "H")}, {"C", "", ""}, {{1, "H"}});
    VrtOldAtomTypeSetter& setter = *table.GetOldTypeSetter();
    Molecule methane({"H", "C", "H"});
    methane.Bond(1, 0).Bond(1, 2);
    EXPECT_EQ(Names(setter.TypeAtoms(methane, true, false)), "H C H")
        << "the first hydrogen took \"H on C\" before its carbon was typed";
}

// The typer's search written as the plain recursion it replaces, over the typer's own candidate lists and
// tests, to hold the loop to the same decisions.
struct RecursiveTyper {
    VrtOldAtomTypeSetter& setter;
    std::vector<const AtomTypeEntry*> result;

    const AtomTypeEntry*& Of(const VrtAtom* atom) {
        return result[static_cast<std::size_t>(atom->GetIndex())];
    }
    bool Rectify(const VrtAtom* p) {
        if (p->GetNumBonds() != 1) return false;
        const AtomTypeEntry* e = Of(p->GetBond(0)->GetOtherAtom(p));
        if (!e || !e->RectificationType || p->GetSymbol() != e->RectificationType->Symbol) return false;
        Of(p) = e->RectificationType;
        return true;
    }
    void Cut(std::vector<VrtAtom*>& path, std::size_t length) {
        for (std::size_t k = length; k < path.size(); ++k)
            Of(path[k]) = nullptr;
        if (path.size() > length) path.resize(length);
    }
    void Type(VrtAtom* p, std::size_t depth, std::vector<VrtAtom*>& path) {
        if (Of(p)) return;
        if (Rectify(p)) {
            path.push_back(p);
            return;
        }
        for (const AtomTypeEntry* d : setter.Candidates(p->GetSymbol())) {
            if (!setter.EntryFits(p, d)) continue;
            Of(p) = d;
            path.push_back(p);
            if (VrtOldAtomTypeSetter::IsImplicitHydrogenCase(d, p) || d->BoundToOrder == 0 || !d->BoundToType)
                return;
            std::vector<VrtAtom*> partners;
            setter.CollectBoundPartners(p, d, partners);
            for (VrtAtom* g : partners) {
                Type(g, depth + 1, path);
                if (Of(g) == d->BoundToType) return;
                Cut(path, depth + 1);
            }
            Of(p) = nullptr;
            Cut(path, depth);
        }
    }
    std::vector<const AtomTypeEntry*> All(VrtConnectionTable& model) {
        result.assign(static_cast<std::size_t>(model.GetNumAtoms()), nullptr);
        std::vector<VrtAtom*> path;
        for (int i = 0; i < model.GetNumAtoms(); ++i) {
            Type(model.GetAtom(i), 0, path);
            path.clear();
        }
        for (int i = 0; i < model.GetNumAtoms(); ++i)
            Rectify(model.GetAtom(i));
        return result;
    }
};

TEST(OldAtomTypeSetter, TheLoopDecidesAsTheRecursionOnRandomTablesAndMolecules) {
    ScopedTyper typer;
    std::uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    const char* symbols[] = {"C", "N", "O", "H"};
    int partnered = 0;
    for (int round = 0; round < 2000; ++round) {
        ScopedParameterTables tables;
        std::vector<AtomTypeEntry> entries;
        std::vector<std::string> boundTo;
        std::vector<std::pair<int, std::string>> rectifications;
        const int count = 4 + next(8);
        for (int k = 0; k < count; ++k) {
            AtomTypeEntry e = Type("T" + std::to_string(k), symbols[next(3)], next(4) == 0 ? 1 : 0,
                                   next(10) == 0 ? 1 : 0, next(5) == 0 ? 1 + next(3) : 0);
            e.MaxRing = next(5) == 0 ? 3 + next(2) : 0;
            e.Charge = next(6) == 0 ? 1.0 : 0.0;
            e.BoundToOrder =
                next(4) == 0 ? 0 : std::vector<int>{1, 1, 2, 5, 4}[static_cast<std::size_t>(next(5))];
            entries.push_back(e);
            boundTo.push_back(next(3) == 0 ? "" : "T" + std::to_string(next(count)));
            if (next(4) == 0) rectifications.emplace_back(k, "T" + std::to_string(next(count)));
        }
        CqvTblAtomType& table = tables.InstallBuildingTypes(entries, rectifications, boundTo);
        VrtOldAtomTypeSetter& setter = *table.GetOldTypeSetter();

        const int atoms = 3 + next(12);
        std::vector<std::string> names;
        for (int i = 0; i < atoms; ++i)
            names.push_back(std::string(symbols[next(3)]) + (next(8) == 0 ? "+" : ""));
        Molecule m(names);
        for (int i = 1; i < atoms; ++i)
            m.Bond(next(i), i, std::vector<int>{1, 1, 1, 2, 5}[static_cast<std::size_t>(next(5))]);
        for (int extra = next(3); extra > 0; --extra) {
            const int a = next(atoms), b = next(atoms);
            if (a != b) m.Bond(a, b, next(2) == 0 ? 1 : 5);
        }
        for (int i = 0; i < atoms; ++i)
            m.At(i)->SetRingSize(next(3) == 0 ? 3 + next(2) : 0);

        const std::string loop = Names(setter.TypeAtoms(m, true, false));
        ASSERT_FALSE(setter.Failed()) << setter.GetFailure();
        RecursiveTyper reference{setter, {}};
        EXPECT_EQ(loop, Names(reference.All(m))) << "round " << round;
        for (const AtomTypeEntry* e : table.GetEntries())
            partnered += e->BoundToType && e->BoundToOrder ? 1 : 0;
    }
    EXPECT_GT(partnered, 2000) << "the tables exercise partner rules";
}

// Carbon chains typed with a table whose partner rules chain from atom to atom.
Molecule Chain(int atoms) {
    Molecule chain(std::vector<std::string>(static_cast<std::size_t>(atoms), "C"));
    for (int i = 1; i < atoms; ++i)
        chain.Bond(i - 1, i);
    return chain;
}

// Carbon entries whose partner rules make the search on a carbon chain double with each atom (bound-to
// types by index: "Z", "Z", "Y", "W", none).
std::vector<AtomTypeEntry> HostileEntries() {
    return {Bound(Type("A", "C"), 1), Bound(Type("B", "C"), 1), Bound(Type("Z", "C"), 1),
            Bound(Type("Y", "C"), 1), Type("W", "O")};
}

TEST(OldAtomTypeSetter, ADeepPartnerChainNeedsNoStackAndABacktrackingOneStopsWithinItsBudget) {
    ScopedTyper typer;
    ScopedParameterTables tables;
    // "A" needs a partner typed "A": the first atom's attempt waits on the next atom, down the whole chain,
    // until the last finds its typed neighbour.
    CqvTblAtomType& deep = InstallTable(tables, {Bound(Type("A", "C"), 1), Type("Z", "C")}, {"A", ""});
    VrtOldAtomTypeSetter& setter = *deep.GetOldTypeSetter();
    Molecule chain = Chain(200000); // a recursion per atom would overrun the thread's stack
    const std::vector<const AtomTypeEntry*>& types = setter.TypeAtoms(chain, true, false);
    ASSERT_FALSE(setter.Failed()) << setter.GetFailure();
    EXPECT_EQ(Names(types).find_first_not_of("A "), std::string::npos);
    EXPECT_LT(setter.GetStepsTaken(), 8u * types.size()) << "linear in the chain";

    // "A" and "B" both need a partner typed "Z", and "Z" one typed "Y", which needs an oxygen partner that no
    // carbon has. A partner that the bound type does not fit, or that lacks a partner of the kind the type
    // needs, is not tried; a neighbour fits "Z" that far, so every atom tries its chain twice, the search
    // doubles with each atom and must give up.
    ScopedParameterTables hostile;
    CqvTblAtomType& table = InstallTable(hostile, HostileEntries(), {"Z", "Z", "Y", "W", ""});
    VrtOldAtomTypeSetter& stuck = *table.GetOldTypeSetter();
    Molecule shortChain = Chain(60);
    EXPECT_EQ(Names(stuck.TypeAtoms(shortChain, true, false)).find_first_not_of("- "), std::string::npos)
        << "nothing the unfinished search decided is kept";
    EXPECT_TRUE(stuck.Failed());
    EXPECT_NE(stuck.GetFailure().find("Atom typing stopped"), std::string::npos) << stuck.GetFailure();
    EXPECT_LE(stuck.GetStepsTaken(), VrtOldAtomTypeSetter::StepBudget(60) + 1);

    Molecule small = Chain(4);
    EXPECT_EQ(Names(stuck.TypeAtoms(small, true, false)), "- - - -");
    EXPECT_FALSE(stuck.Failed()) << "the next call starts with a fresh budget";
}

TEST(OldAtomTypeSetter, TheModelsAssignmentTypesThroughTheInstalledTyper) {
    typerpeers::KeptPerception perception;
    ScopedParameterTables tables;
    InstallTable(tables, {Bound(Type("O hydroxyl", "O"), 1), Type("C", "C"), Type("H", "H")}, {"H", "", ""},
                 {{1, "H"}});
    Molecule methanol({"C", "O", "H"});
    methanol.Bond(0, 1).Bond(0, 2);
    SetOldTypeSetterHooks({});
    SetModelAtomTyping(nullptr);
    methanol.Set().AssignAtomTypes();
    EXPECT_EQ(methanol.At(1)->GetAtomType(), nullptr) << "no typing installed: nothing assigned";

    static std::vector<std::string> reported;
    reported.clear();
    SetTableFailureReporter([](const std::string& message) { reported.push_back(message); });
    InstallModelAtomTyping();
    methanol.Set().AssignAtomTypes();
    ASSERT_NE(methanol.At(1)->GetAtomType(), nullptr);
    EXPECT_EQ(methanol.At(1)->GetAtomType()->Name, "O hydroxyl");
    EXPECT_EQ(methanol.At(2)->GetAtomType()->Name, "H");

    // A building table that cannot be read is reported once; the atoms keep what they had.
    ScopedParameterTables missing;
    missing.Install(gBuildingAtomTypeTable, "<not a table");
    EXPECT_TRUE(TypeModelAtoms(methanol.Set(), true).empty());
    EXPECT_TRUE(TypeModelAtoms(methanol.Set(), true).empty());
    EXPECT_EQ(reported.size(), 1u);

    // A run that gives up is reported too, and the atoms it did not decide stay untyped.
    ScopedParameterTables hostile;
    InstallTable(hostile, HostileEntries(), {"Z", "Z", "Y", "W", ""});
    Molecule chain = Chain(60);
    chain.Set().AssignAtomTypes();
    EXPECT_EQ(chain.At(0)->GetAtomType(), nullptr);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[1].find("Atom typing stopped"), std::string::npos) << reported[1];
    SetTableFailureReporter(nullptr);
    SetModelAtomTyping(nullptr);
    SetOldTypeSetterHooks({});
}

} // namespace

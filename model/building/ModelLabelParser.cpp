/*
 * Reads the text of an atom label such as "CH2Ac" into a tree of AtomBranch nodes, and tells
 * whether a text can be read that way. PrepareLabelText comes first and turns line breaks into
 * parentheses; ParseLabel then walks the result, trying several readings at each position in a
 * fixed order and calling itself for parentheses. A node owns its children, and whoever calls
 * ParseLabel frees the returned list with FreeBranchList. What is recognized depends on two shared
 * things, the element table and the finder given to SetSubstructureFinder. On failure the nodes
 * built so far are freed and the count is 0.
 */
#include "model/building/ModelLabelParser.h"

#include <algorithm>
#include <string>

#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "model/building/ElementCharges.h"
#include "model/standins/SubstructureModel.h"
#include "parameters/CqvTblElement.h"
#include "parameters/ParameterSet.h"

// --- AtomBranch ---

AtomBranch::~AtomBranch() {
    // Only the children go with a node. Its `next` siblings stay, so a whole list has to be freed
    // through FreeBranchList.
    FreeBranchList(firstChild);
}

int AtomBranch::CountChildren() const {
    int n = 0;
    for (const AtomBranch* child = firstChild; child; child = child->next)
        ++n;
    return n;
}

// A deep copy of the node and its children, with the substructure pointer shared. `next` is not
// copied, so the caller links the copy into a list itself.
AtomBranch* AtomBranch::Clone() const {
    auto* copy = new AtomBranch;
    copy->parent = parent;
    copy->childCount = childCount;
    copy->valence = valence;
    copy->freeValence = freeValence;
    copy->charge = charge;
    copy->isSubstructure = isSubstructure;
    copy->symbol = symbol;
    copy->atomType = atomType;
    copy->nextFirstAttachment = nextFirstAttachment;
    copy->nextLastAttachment = nextLastAttachment;
    copy->substructure = substructure;
    copy->substructureName = substructureName;
    std::copy(colour, colour + 3, copy->colour);
    if (isSubstructure) {
        // The placeholders are made anew instead of cloned, so that their parent is the copy.
        copy->CreateAtomPlaceholders();
        return copy;
    }
    AtomBranch** tail = &copy->firstChild;
    for (const AtomBranch* child = firstChild; child; child = child->next) {
        *tail = child->Clone();
        tail = &(*tail)->next;
    }
    return copy;
}

// Gives the node one empty child for each atom of its substructure, or none without a
// substructure. The old children are freed first, so it can be called again.
void AtomBranch::CreateAtomPlaceholders() {
    FreeBranchList(firstChild);
    const int atoms = substructure ? substructure->GetNumAtoms() : 0;
    AtomBranch** tail = &firstChild;
    for (int i = 0; i < atoms; ++i) {
        auto* placeholder = new AtomBranch;
        placeholder->parent = this;
        *tail = placeholder;
        tail = &placeholder->next;
    }
    childCount = atoms;
}

namespace {

// Limits the value instead of letting it wrap: 200 becomes 127, where a plain cast would give -56.
std::int8_t ClampToByte(int value) {
    return static_cast<std::int8_t>(std::clamp(value, -128, 127));
}

void SetValences(AtomBranch& node, int value) {
    node.valence = node.freeValence = ClampToByte(value);
}

} // namespace

void AtomBranch::SetElement(const std::string& element) {
    symbol = element;
    SetValences(*this, label::GetValence(element, 0));
}

void FreeBranchList(AtomBranch*& head) {
    while (head) {
        AtomBranch* next = head->next;
        delete head;
        head = next;
    }
}

namespace label {

namespace {

// The builder keeps a charge in 8 bits; a larger size is taken as the largest.
constexpr int kChargeLimit = 127;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSign(char c) {
    return c == '+' || c == '-';
}

// A run of decimal digits at `pos`; the value stops growing at a billion. False when none is there.
bool ReadNumber(std::string_view text, std::size_t& pos, std::int64_t& value) {
    // Without a digit both `pos` and `value` are left alone, and callers rely on this by setting
    // their default, 1, beforehand.
    if (pos >= text.size() || !IsDigit(text[pos])) return false;
    value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        // Digits past the limit are still consumed, so a very long number neither overflows nor
        // leaves a tail to be read as the next token.
        value = std::min<std::int64_t>(value * 10 + (text[pos] - '0'), 1000000000);
        ++pos;
    }
    return true;
}

bool IsElement(const std::string& symbol) {
    if (!gElementTable) return false;
    return LookupOrReport([&] { return gElementTable->FindBySymbol(symbol) != nullptr; }, false);
}

bool ElementTableHasRows() {
    if (!gElementTable) return false;
    return LookupOrReport(
        [] {
            gElementTable->FindBySymbol("C"); // loads the table
            return gElementTable->GetRowCount() > 0;
        },
        false);
}

std::string ListText(std::uint16_t id, const char* fallback) {
    if (auto text = compat::res::LoadString(id)) return compat::text::ToUtf8(*text);
    return fallback;
}

// The text as a message shows it: bytes that are not printable ASCII as "?".
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return out;
}

ErrCode UnreadableText(std::string_view rest) {
    // Without table rows no symbol can be recognized, so the message names the missing tables
    // instead of blaming the text.
    if (!ElementTableHasRows())
        return SetErrorText(kErrCodeCustomMessage, ListText(7509, "no element tables are available"));
    return SetErrorText(
        kErrCodeCustomMessage,
        ListText(7510, "\"") + Printable(rest) +
            ListText(7511, "\" does not begin with a recognized element or substructure name"));
}

ErrCode TooManyAtoms(std::string_view rest) {
    return SetErrorText(kErrCodeCustomMessage, "\"" + Printable(rest) + "\" stands for more than " +
                                                   std::to_string(kMaxLabelAtoms) + " atoms");
}

AtomBranch* MakeLeaf(const std::string& symbol, int charge) {
    auto* leaf = new AtomBranch;
    leaf->SetElement(symbol);
    leaf->charge = charge;
    // SetElement has stored the valence of the neutral atom; a charge then shifts it.
    if (charge != 0) SetValences(*leaf, leaf->valence + GetChargeValenceShift(symbol, charge));
    return leaf;
}

// The heavy atom leaf first, then one "H" leaf per hydrogen.
AtomBranch* MakeAtomWithHydrogens(const std::string& symbol, int charge, int hydrogens) {
    auto* group = new AtomBranch;
    group->firstChild = MakeLeaf(symbol, charge);
    AtomBranch* last = group->firstChild;
    for (int i = 0; i < hydrogens; ++i) {
        last->next = MakeLeaf("H", 0);
        last = last->next;
    }
    // The count includes the heavy atom: "CH2" gives the three children C, H and H.
    group->childCount = hydrogens + 1;
    return group;
}

AtomBranch* MakeSubstructureNode(ISubstructureModel* structure, const std::string& name,
                                 std::int32_t colour) {
    auto* node = new AtomBranch;
    node->isSubstructure = true;
    node->substructure = structure;
    node->substructureName = name;
    // The colour is unpacked from the lowest byte up: 0x332211 gives 0x11, 0x22, 0x33.
    if (colour != kNoCellColour)
        for (int k = 0; k < 3; ++k)
            node->colour[k] = static_cast<std::uint8_t>((colour >> (8 * k)) & 0xFF);
    SetValences(*node, structure->GetAttachmentValence());
    node->CreateAtomPlaceholders();
    // The index of the last attachment point, or -1 when the structure has none.
    node->nextLastAttachment = static_cast<std::int32_t>(structure->GetAttachmentPoints().size()) - 1;
    return node;
}

// `labelStart`: the text begins the label, no token before it. Only there does an element symbol that is the
// whole text win over a substructure of that name: "Ac" alone is actinium, but the Ac of "CH2Ac" is an acetyl
// and the Pr of "CH2Pr" a propyl, as a chemist writes them. An element that is no substructure's name reads
// the same anywhere.
ErrCode ParseLevel(std::string_view text, bool labelStart, AtomBranch*& head, std::int64_t& count) {
    head = nullptr;
    count = 0;
    AtomBranch** tail = &head;
    std::size_t pos = 0;
    auto fail = [&](ErrCode err) {
        FreeBranchList(head);
        count = 0;
        return err;
    };
    while (pos < text.size() && text[pos] != '\0') {
        const std::string_view rest = text.substr(pos);
        AtomBranch* node = nullptr;
        std::int64_t tokenCount = 0;
        std::size_t length = 0;
        if (rest[0] == '(') {
            // `close` is the length up to and including the closing parenthesis. For "(CH3)2" it
            // is 5, the content is the 3 characters "CH3", and reading goes on at the "2". An
            // unclosed parenthesis takes in the rest of the text.
            const int close = FindMatchingParenthesis(rest);
            const std::string_view content =
                close < 0 ? rest.substr(1) : rest.substr(1, static_cast<std::size_t>(close) - 2);
            AtomBranch* children = nullptr;
            if (ErrCode err = ParseLevel(content, labelStart && pos == 0, children, tokenCount))
                return fail(err);
            node = new AtomBranch;
            node->firstChild = children;
            node->childCount = node->CountChildren();
            length = close < 0 ? rest.size() : static_cast<std::size_t>(close);
        } else {
            std::string symbol;
            int charge = 0, hydrogens = 0;
            std::size_t chargeLength = 0;
            SubstructureMatch match;
            // The order of the readings matters. An atom with hydrogens that uses up the whole
            // text comes first, then a lone element, then a substructure name, and only after that
            // an atom token that leaves text over. A name that begins like an atom token is
            // therefore read as the name.
            const bool atomToken = ReadAtomToken(rest, length, symbol, charge, hydrogens);
            if (atomToken && length == rest.size()) {
                node = MakeAtomWithHydrogens(symbol, charge, hydrogens);
                tokenCount = hydrogens + 1;
            } else if (ReadElementSymbol(rest, symbol) && symbol.size() == rest.size() &&
                       ((labelStart && pos == 0) ||
                        !(FindSubstructure(rest, match) && match.length == rest.size()))) {
                node = MakeLeaf(symbol, 0);
                tokenCount = 1;
                length = symbol.size();
            } else if (FindSubstructure(rest, match) && match.length > 0) {
                length = std::min(match.length, rest.size());
                if (!match.structure || match.structure->GetNumAtoms() == 0) {
                    pos += length; // an entry without a structure contributes nothing
                    continue;
                }
                node = MakeSubstructureNode(match.structure, match.name, match.colour);
                tokenCount = match.structure->GetNumAtoms();
            } else if (atomToken) {
                // Read again because the element test above has overwritten `symbol`: for "HOCH2"
                // the token's heavy atom is O, but the test leaves "H" there.
                ReadAtomToken(rest, length, symbol, charge, hydrogens);
                node = MakeAtomWithHydrogens(symbol, charge, hydrogens);
                tokenCount = hydrogens + 1;
            } else if (ReadElementSymbol(rest, symbol)) {
                length = symbol.size();
                if (length < rest.size() && ReadCharge(rest.substr(length), charge, chargeLength))
                    length += chargeLength;
                else
                    charge = 0;
                node = MakeLeaf(symbol, charge);
                tokenCount = 1;
            } else if (ReadCharge(rest, charge, chargeLength) && chargeLength < rest.size() &&
                       ReadElementSymbol(rest.substr(chargeLength), symbol)) {
                node = MakeLeaf(symbol, charge);
                tokenCount = 1;
                length = chargeLength + symbol.size();
            } else {
                return fail(UnreadableText(rest));
            }
        }
        pos += length;
        std::int64_t multiplier = 1;
        // A token without atoms, such as "()", takes no multiplier; digits after it are read as a
        // token of their own.
        if (tokenCount >= 1 && ReadNumber(text, pos, multiplier)) {
            if (multiplier > kMaxMultiplier) {
                delete node;
                return fail(1);
            }
            if (multiplier == 0) { // nothing of the token is built
                delete node;
                continue;
            }
        }
        // Tested before any copy is made, so an oversized multiplier costs no memory. "(CH2)3"
        // adds 3 x 3 = 9 atoms.
        if (count + tokenCount * multiplier > kMaxLabelAtoms) {
            delete node;
            return fail(TooManyAtoms(text));
        }
        // Makes one copy fewer than the multiplier, as the node itself is linked in last.
        for (std::int64_t k = 1; k < multiplier; ++k) {
            *tail = node->Clone();
            tail = &(*tail)->next;
        }
        *tail = node;
        tail = &node->next;
        count += tokenCount * multiplier;
    }
    return 0;
}

} // namespace

ErrCode PrepareLabelText(std::string& text) {
    // A text that is too long is refused before anything is changed.
    if (text.size() > kMaxLabelBytes) return 8;
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t opened = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // These two bytes become a minus, so that they can be read as a charge sign.
        if (byte == 0x96 || byte == 0x97) {
            out += '-';
        } else if (byte == 13) {
            const bool withLineFeed = i + 1 < text.size() && text[i + 1] == 10;
            const std::size_t next = i + (withLineFeed ? 2 : 1);
            const bool signFollows =
                next < text.size() && (IsSign(text[next]) || static_cast<unsigned char>(text[next]) == 0x96 ||
                                       static_cast<unsigned char>(text[next]) == 0x97);
            // A line break opens a group that closes only at the end of the text, so each later
            // line nests in the one before. "CH2", return, "CH3" becomes "CH2(CH3)"; a return with
            // line feed opens two. Before a sign the break is simply dropped, which keeps a charge
            // on the next line with its atom.
            if (!signFollows) {
                const std::size_t opens = withLineFeed ? 2 : 1;
                out.append(opens, '(');
                opened += opens;
            }
            // The loop's own increment then moves on to `next`.
            i = next - 1;
        } else {
            out += text[i];
        }
    }
    out.append(opened, ')');
    text = std::move(out);
    return 0;
}

bool ReadElementSymbol(std::string_view text, std::string& symbol) {
    if (text.empty()) return false;
    const auto first = static_cast<unsigned char>(text[0]);
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (!letter) return false;
    // Two letters are tried before one, so "Cl" is chlorine, while "CO" gives C because the second
    // letter must be lower case. If the pair is no element, the first letter alone is tried.
    if (text.size() > 1 && text[1] >= 'a' && text[1] <= 'z') {
        std::string two(text.substr(0, 2));
        if (IsElement(two)) {
            symbol = std::move(two);
            return true;
        }
    }
    std::string one(text.substr(0, 1));
    if (!IsElement(one)) return false;
    symbol = std::move(one);
    return true;
}

// Reads a sign, an optional size and further signs, each of which adds or takes away one: "+2" is
// 2, "++" is 2 and "-2+" is -1. The outputs are set only on success.
bool ReadCharge(std::string_view text, int& charge, std::size_t& length) {
    if (text.empty() || !IsSign(text[0])) return false;
    const int sign = text[0] == '+' ? 1 : -1;
    std::size_t pos = 1;
    std::int64_t size = 1;
    ReadNumber(text, pos, size);
    std::int64_t value = sign * std::min<std::int64_t>(size, kChargeLimit);
    while (pos < text.size() && IsSign(text[pos])) {
        value += text[pos] == '+' ? 1 : -1;
        ++pos;
    }
    charge = static_cast<int>(std::clamp<std::int64_t>(value, -kChargeLimit, kChargeLimit));
    length = pos;
    return true;
}

bool ReadAtomToken(std::string_view text, std::size_t& length, std::string& symbol, int& charge,
                   int& hydrogens) {
    if (text.empty() || IsSign(text[0])) return false;
    std::string first;
    if (!ReadElementSymbol(text, first)) return false;
    std::size_t pos = first.size();
    if (pos >= text.size()) return false;
    std::string heavy;
    int q = 0;
    std::int64_t h = 1;
    std::size_t chargeLength = 0;
    if (first == "H") {
        // Hydrogen alone, as in "H2", is no atom token; the parser then reads it as an H leaf with
        // a multiplier.
        if (ReadNumber(text, pos, h) && pos >= text.size()) return false;
        if (!ReadElementSymbol(text.substr(pos), heavy)) return false;
        const std::size_t heavyStart = pos;
        pos += heavy.size();
        SubstructureMatch match;
        // If a substructure name begins at the heavy atom, that atom belongs to the name, as in
        // "HOAc" when "OAc" is known, and the hydrogen is left to be read by itself.
        if (pos < text.size() && FindSubstructure(text.substr(heavyStart), match)) return false;
        if (ReadCharge(text.substr(pos), q, chargeLength)) pos += chargeLength;
    } else {
        heavy = first;
        if (ReadCharge(text.substr(pos), q, chargeLength)) pos += chargeLength;
        if (pos >= text.size()) return false;
        std::string hydrogen;
        if (!ReadElementSymbol(text.substr(pos), hydrogen) || hydrogen != "H") return false;
        ++pos;
        ReadNumber(text, pos, h);
        // The charge may stand on either side of the hydrogens, "N+H3" or "NH3+"; if both are
        // given, the later one counts.
        if (ReadCharge(text.substr(pos), q, chargeLength)) pos += chargeLength;
    }
    // The valence left after the hydrogens. With four for carbon, "CH3" leaves 1 and can go on;
    // "CH4" leaves 0 and is accepted only at the end of the text, as nothing more could be
    // attached; "CH5" is refused.
    const std::int64_t left = GetValence(heavy, 0) + GetChargeValenceShift(heavy, q) - h;
    if (left < 0 || (left == 0 && pos != text.size())) return false;
    length = pos;
    symbol = std::move(heavy);
    charge = q;
    hydrogens = static_cast<int>(h);
    return true;
}

// Expects the text to start with the opening parenthesis, which the initial depth of 1 stands for.
// Returns the position just past its partner, or -1 when it is never closed.
int FindMatchingParenthesis(std::string_view text) {
    int depth = 1;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return static_cast<int>(i + 1);
    }
    return -1;
}

namespace {
// One finder serves the whole program. While it is null, no substructure name is found and only
// elements are read.
SubstructureFinder gSubstructureFinder = nullptr;
} // namespace

void SetSubstructureFinder(SubstructureFinder finder) {
    gSubstructureFinder = finder;
}

bool FindSubstructure(std::string_view text, SubstructureMatch& match) {
    return !text.empty() && gSubstructureFinder && gSubstructureFinder(text, match);
}

int GetValence(const std::string& symbol, int bound) {
    // GetValenceUnits works in half units, so the bound is doubled and the result halved; an odd
    // count loses its half, 3 units giving 1.
    return GetValenceUnits(symbol, 2 * bound) / 2;
}

int GetChargeValenceShift(const std::string& symbol, int charge) {
    return ChargeValenceAdjustment(symbol, 2 * charge) / 2;
}

ErrCode ParseLabel(std::string_view text, AtomBranch*& head, std::int64_t& count) {
    return ParseLevel(text, true, head, count);
}

} // namespace label

bool ModelLabelParser::IsValidLabel(std::string text) const {
    if (text.empty() || text.size() > label::kMaxLabelBytes) return false;
    if (label::PrepareLabelText(text) != 0) return false;
    AtomBranch* root = nullptr;
    std::int64_t count = 0;
    const ErrCode err = label::ParseLabel(text, root, count);
    FreeBranchList(root);
    // A label that can be read but builds nothing, such as "C0", is not valid. The tree was needed
    // only for this test and has already been freed.
    return err == 0 && count >= 1;
}

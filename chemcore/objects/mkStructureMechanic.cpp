/*
 * Takes one structure problem at a time, settles what to do about it and runs the repair when one
 * is chosen. SetProblem stores the problem with its flags and sets; HandleProblem then describes
 * it, lets ChooseAction find a remembered, automatic or reported answer, and hands a repair to
 * Ask. Answers meant to last are kept in m_answers and m_remembered across problems, while the
 * labels are dropped at each SetProblem. One shared pointer names the current mechanic, which
 * SetCurrent and CurrentScope install without owning it.
 */
#include "chemcore/objects/mkStructureMechanic.h"

#include "chemcore/objects/mkGlobals.h"

mkChoiceLabelHookFn mkChoiceLabelHook = nullptr;

namespace {

// A single pointer for the whole program, not one per thread. It does not own the mechanic.
mkStructureMechanic* g_current = nullptr;

struct Choice {
    int number;
    const char* label;
    // 0 for the "Always" entry, which is no answer by itself: that choice comes back from Report
    // through a separate flag beside the answer.
    int answer;
};

// In the order the label hook receives them.
constexpr Choice kChoices[] = {
    {kmkChoiceIgnore, "Ignore", kmkAnswerIgnore},
    {kmkChoiceStop, "Stop Scanning", kmkAnswerStop},
    {kmkChoiceSkip, "Skip to Next Structure", kmkAnswerSkip},
    {kmkChoiceFlash, "Flash", kmkAnswerFlash},
    {kmkChoiceFix, "Auto-Fix", kmkAnswerFix},
    {kmkChoiceFix2, "Auto-Fix 2", kmkAnswerFix2},
    {kmkChoiceAlways, "Always take this action for this type of error", 0},
};

} // namespace

int mkStructureMechanicAction(int answer) {
    switch (answer) {
    case kmkAnswerFix:
        return kmkActionFix;
    case kmkAnswerFix2:
        return kmkActionFix2;
    case kmkAnswerSkip:
        return kmkActionSkip;
    case kmkAnswerStop:
        return kmkActionStop;
    // Ignore has no case of its own and lands here with any value not listed above.
    default:
        return kmkActionIgnore;
    }
}

mkStructureMechanic::mkStructureMechanic(int noFix) : m_noFix(noFix) {}

mkStructureMechanic::~mkStructureMechanic() {
    if (g_current == this) g_current = nullptr; // never leave a dangling current mechanic
}

void mkStructureMechanic::SetProblem(int code, mkErr* error, std::uint32_t flags, const mkSet& atoms,
                                     const mkSet& bonds) {
    // Takes ownership of the error and gives up the previous problem.
    m_problem.reset(error);
    if (m_problem) mkErr::IsChainValid(m_problem.get()); // clears a self-link before the chain is walked
    m_code = code;
    m_problemFlags = flags;
    m_atoms = atoms;
    m_bonds = bonds;
    // Labels belong to one problem, so they have to be set after this call.
    m_labels.clear();
}

std::string mkStructureMechanic::GetChoiceLabel(int number, const std::string& defaultText) const {
    const auto it = m_labels.find(number);
    return it != m_labels.end() ? it->second : defaultText;
}

void mkStructureMechanic::DescribeProblem() {
    if (!m_problem) return;
    m_problem->SetPrincipal(true, 1);
    const mkErr* principal = m_problem->FindPrincipal(true);
    // Read before the chain is wrapped and then given to the new head, so that the added sentence
    // does not alter how severe the problem counts. Without a principal error it falls back to
    // kmkSevError.
    const std::int32_t severity = principal ? principal->m_severity : kmkSevError;
    // Constant sentences as formats; the problem's own texts stay in the chain untouched.
    mkErr* head = (m_problemFlags & kmkProblemNoRepair)
                      ? mkWrapErrorText(m_problem.release(), "Cannot be repaired.")
                      : mkWrapErrorText(m_problem.release(), ".e.It should be repaired.");
    head->m_severity = severity;
    m_problem.reset(head);
}

// Shows nothing and says so; with this result ChooseAction does not offer the flash answer.
bool mkStructureMechanic::HighlightProblem(mkSet&, mkSet&, int) {
    return false;
}

int mkStructureMechanic::ChooseAction() {
    if (m_problem) {
        // An id of 0 means that no lasting answer matches this problem. The lookup comes before
        // the non-interactive test, so remembered actions also apply in runs without a user.
        if (const int id = m_answers.Lookup(m_problem.get())) {
            const auto it = m_remembered.find(id);
            if (it != m_remembered.end()) return it->second;
        }
    }
    if (mkGetGlobals().m_nonInteractive != 0) return kmkActionSkip;

    bool shown = false;
    if (!m_atoms.IsEmpty() || !m_bonds.IsEmpty()) shown = HighlightProblem(m_atoms, m_bonds, 20);

    std::uint8_t always = 0;
    int answer = kmkAnswerIgnore;
    // Repeats only for the flash answer, which highlights again and asks anew; the labels are sent
    // and the offered answers rebuilt on every round.
    for (;;) {
        if (mkChoiceLabelHook)
            for (const Choice& choice : kChoices)
                mkChoiceLabelHook(choice.answer, GetChoiceLabel(choice.number, choice.label));

        // Stop is offered in every case; the other answers depend on the problem's flags, on
        // whether something was highlighted and, for repairs, on m_noFix being 0.
        unsigned allowed = kmkAnswerStop;
        if (m_problemFlags & kmkProblemSkip) allowed |= kmkAnswerSkip;
        if (!(m_problemFlags & kmkProblemNoIgnore)) allowed |= kmkAnswerIgnore;
        if (shown) allowed |= kmkAnswerFlash;
        if (m_noFix == 0) {
            if (m_problemFlags & kmkProblemFirstFix) allowed |= kmkAnswerFix;
            if (m_problemFlags & kmkProblemSecondFix) allowed |= kmkAnswerFix2;
        }

        answer = m_problem ? m_problem->Report(allowed, kmkAnswerIgnore, &always) : kmkAnswerIgnore;
        // An answer that was not offered (a repair taken away, a skip not allowed) counts as the default,
        // so that a callback can never start a repair the caller did not offer.
        if (!(static_cast<unsigned>(answer) & allowed)) answer = kmkAnswerIgnore;
        if (answer != kmkAnswerFlash) break;
        shown = HighlightProblem(m_atoms, m_bonds, 20);
    }

    if (m_problem && ((m_problemFlags & kmkProblemSuppress) || (always && answer == kmkAnswerIgnore)))
        m_problem->Suppress();

    const int action = mkStructureMechanicAction(answer);
    // What is stored is the action, not the answer, because the early return at the top hands it
    // straight to the caller.
    if (always && m_problem) m_remembered[m_answers.Add(m_problem.get(), false)] = action;
    return action;
}

bool mkStructureMechanic::Ask(FixRequest* request) {
    // Set before the call so that the callback can reach the mechanic through its request. A
    // request without a callback counts as done.
    request->m_mechanic = this;
    if (request->m_callback) return request->m_callback(request);
    return true;
}

int mkStructureMechanic::HandleProblem(FixRequest* firstFix, FixRequest* secondFix, bool forceInteraction) {
    const bool interacting = forceInteraction || mkGetGlobals().m_nonInteractive == 0;
    if (interacting) BeginInteraction();

    int result = kmkActionIgnore;
    try {
        if (!(m_problemFlags & kmkProblemUndescribed)) DescribeProblem();
        result = ChooseAction();
        if (result == kmkActionFix || result == kmkActionFix2) {
            FixRequest defaultRequest;
            FixRequest* request = &defaultRequest;
            if (result == kmkActionFix && firstFix)
                request = firstFix;
            else if (secondFix)
                request = secondFix;
            // The failure is added to the action as a flag, so a caller has to test for it
            // separately and cannot rely on comparing the result with kmkActionFix alone.
            if (!Ask(request)) result |= kmkActionFixFailed;
        }
    } catch (...) {
        // A throwing repair callback still ends the interaction it began.
        if (interacting) EndInteraction();
        throw;
    }
    if (interacting) EndInteraction();
    return result;
}

mkStructureMechanic* mkStructureMechanic::GetCurrent() {
    return g_current;
}

// Returns the mechanic that was current, so that a caller can put it back later.
mkStructureMechanic* mkStructureMechanic::SetCurrent(mkStructureMechanic* mechanic) {
    mkStructureMechanic* previous = g_current;
    g_current = mechanic;
    return previous;
}

// An outer mechanic takes precedence: if one is current, the scope uses it and own stays
// uninstalled. Both members are set from g_current before the body changes it.
mkStructureMechanic::CurrentScope::CurrentScope(mkStructureMechanic& own)
    : m_current(g_current ? g_current : &own), m_installed(g_current == nullptr) {
    if (m_installed) g_current = &own;
}

mkStructureMechanic::CurrentScope::~CurrentScope() {
    // Only the scope that installed its mechanic clears the pointer, so the end of a nested scope
    // leaves the outer mechanic current.
    if (m_installed) g_current = nullptr;
}

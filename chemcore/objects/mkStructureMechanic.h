// The policy for a structure problem found while a structure is read or converted: ignore it, stop
// scanning, skip to the next structure, show the offending atoms and bonds again, or repair it through a
// caller's callback. The problem becomes a question of the core's report policy with labelled answers; an
// answer can be remembered for every later problem of the same kind.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkErrorSuppressions.h"
#include "chemcore/objects/mkSet.h"

// Problem flags (mkStructureMechanic::SetProblem).
inline constexpr std::uint32_t kmkProblemFirstFix = 0x1;      // the first repair is offered
inline constexpr std::uint32_t kmkProblemSecondFix = 0x2;     // the second repair is offered
inline constexpr std::uint32_t kmkProblemNoRepair = 0x4;      // the problem cannot be repaired
inline constexpr std::uint32_t kmkProblemNoIgnore = 0x10;     // "Ignore" is not offered
inline constexpr std::uint32_t kmkProblemSuppress = 0x20;     // suppressed process-wide once answered
inline constexpr std::uint32_t kmkProblemSkip = 0x100;        // "Skip to Next Structure" is offered
inline constexpr std::uint32_t kmkProblemUndescribed = 0x200; // no repair sentence is added

// Choice numbers (keys of mkStructureMechanic::m_labels).
inline constexpr int kmkChoiceStop = 0;
inline constexpr int kmkChoiceIgnore = 1;
inline constexpr int kmkChoiceFix = 2;
inline constexpr int kmkChoiceFix2 = 3;
inline constexpr int kmkChoiceSkip = 4;
inline constexpr int kmkChoiceFlash = 5;
inline constexpr int kmkChoiceAlways = 6;

// Answer bits of the report question.
inline constexpr int kmkAnswerFix = 4;
inline constexpr int kmkAnswerIgnore = 8;
inline constexpr int kmkAnswerFlash = 16;
inline constexpr int kmkAnswerFix2 = 32;
inline constexpr int kmkAnswerSkip = 64;
inline constexpr int kmkAnswerStop = 256;

// Actions (results of ChooseAction and HandleProblem).
inline constexpr int kmkActionStop = 0;
inline constexpr int kmkActionIgnore = 1;
inline constexpr int kmkActionFix = 2;
inline constexpr int kmkActionFix2 = 3;
inline constexpr int kmkActionSkip = 4;
// Added to the action by HandleProblem when the chosen repair's callback failed.
inline constexpr int kmkActionFixFailed = 0x1000;

// Receives (answer bit, label) of every choice before each question; empty unless a caller installs one.
using mkChoiceLabelHookFn = void (*)(int answer, const std::string& label);
extern mkChoiceLabelHookFn mkChoiceLabelHook;

class mkStructureMechanic {
public:
    // A repair the caller offers: its callback runs when that repair is chosen.
    struct FixRequest {
        using Callback = bool (*)(FixRequest* request);

        explicit FixRequest(Callback callback = nullptr) : m_callback(callback) {}

        mkStructureMechanic* m_mechanic = nullptr; // set by Ask
        Callback m_callback = nullptr;
        std::string m_text;
        mkErr2 m_error{nullptr};
        std::int32_t m_value = 0;
    };

    explicit mkStructureMechanic(int noFix = 0);
    virtual ~mkStructureMechanic();
    mkStructureMechanic(const mkStructureMechanic&) = delete;
    mkStructureMechanic& operator=(const mkStructureMechanic&) = delete;

    // Puts the repair sentence ahead of the problem.
    virtual void DescribeProblem();
    // The action for the current problem: remembered, automatic in batch mode, or asked. The question's
    // context is a std::uint8_t* that a report callback sets non-zero for "always take this action".
    virtual int ChooseAction();
    // Shows the offending atoms and bonds; returns whether they could be shown (never, here).
    virtual bool HighlightProblem(mkSet& atoms, mkSet& bonds, int mode);
    // Runs the request's callback (true when there is none).
    virtual bool Ask(FixRequest* request);
    virtual void BeginInteraction() {}
    virtual void EndInteraction() {}

    // Takes the error (owned; may be null), replaces the previous problem and clears the labels.
    void SetProblem(int code, mkErr* error, std::uint32_t flags, const mkSet& atoms, const mkSet& bonds);
    // The label of a choice: its replacement in m_labels, else defaultText.
    std::string GetChoiceLabel(int number, const std::string& defaultText) const;
    // Describes, chooses and, for a repair, runs the request; returns the action, plus kmkActionFixFailed
    // when the repair's callback failed.
    int HandleProblem(FixRequest* firstFix, FixRequest* secondFix, bool forceInteraction);

    // The process-wide current mechanic (null when none).
    static mkStructureMechanic* GetCurrent();
    // Makes `mechanic` current and returns the previous one.
    static mkStructureMechanic* SetCurrent(mkStructureMechanic* mechanic);

    // Makes a caller's own mechanic current for a scope when none is current; restores the previous state
    // on every exit.
    class CurrentScope {
    public:
        explicit CurrentScope(mkStructureMechanic& own);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;
        // The mechanic that is current inside the scope.
        mkStructureMechanic& Get() const { return *m_current; }

    private:
        mkStructureMechanic* m_current;
        bool m_installed;
    };

    // Keys of problems whose answer is remembered, and the action remembered under each id.
    mkErrorSuppressions m_answers;
    std::map<std::int32_t, int> m_remembered;
    // Replacement labels by choice number; callers fill them after SetProblem.
    std::map<int, std::string> m_labels;
    // Non-zero takes the repair answers away.
    std::int32_t m_noFix;
    std::int32_t m_code = 0;
    std::unique_ptr<mkErr> m_problem;
    std::uint32_t m_problemFlags = 0;
    mkSet m_atoms;
    mkSet m_bonds;
};

// The action an answer of the report question stands for.
int mkStructureMechanicAction(int answer);

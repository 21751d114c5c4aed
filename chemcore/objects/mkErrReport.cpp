// The report policy of core errors: log, report callback, core output, and a message box only while the
// core may ask the user.
#include <memory>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkErrorSuppressions.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkOutput.h"
#include "hvutil/ShowMessageBox.h"

namespace {
void WriteLine(mkOutput& out, const std::string& lead, const std::string& message) {
    if (!out.BeginWrite()) return;
    out.WriteText(lead.data(), static_cast<int>(lead.size()));
    out.WriteText(message.data(), static_cast<int>(message.size()));
    out.NewLine();
}
} // namespace

// Reports the chain without taking ownership of it. Suppressed errors return before the hook, the
// output and the message box; an installed hook replaces the last two.
int mkErr::Report(unsigned flags, int defaultAnswer, void* context) {
    // A default of 0 is derived from the flags in the order 16, 8, 32, then 1: flags 40 (8 and 32)
    // give 8.
    if (defaultAnswer == 0) defaultAnswer = (flags & 16) ? 16 : (flags & 8) ? 8 : (flags & 32) ? 32 : 1;
    // Called for its side effect: it clears self-links that would trap the walks below.
    IsChainValid(this);

    const bool suppressed = IsSuppressed();
    mkGlobals& globals = mkGetGlobals();
    if (!suppressed || globals.m_logSuppressedErrors) mkCoreLog().LogError(this);
    if (suppressed) return defaultAnswer;

    if (mkErrReportHook) {
        const int c = mkErrReportHook(this, flags, defaultAnswer, context);
        // An answer of 32 or 16 that the flags did not offer is mapped to one they did: with flags
        // 17, 32 becomes 1, while with flags 8, 16 becomes 8.
        if (c == 32 && !(flags & 32)) return (flags & 1) ? 1 : (flags & 2) ? 2 : defaultAnswer;
        if (c == 16 && !(flags & 16)) return (flags & 8) ? 8 : defaultAnswer;
        return c;
    }

    mkOutput& out = mkCoreOutput();
    if (out.IsValid()) {
        if (!m_next) {
            WriteLine(out, "Molkern error: ", m_message);
        } else {
            WriteLine(out, "Molkern error:", std::string());
            for (const mkErr* e = this; e; e = e->m_next)
                WriteLine(out, "\t", e->m_message);
        }
    }
    if (globals.m_nonInteractive == 0) hv::ShowMessageBox(Last()->m_message, "Warning");
    return defaultAnswer;
}

int mkErr::ReportAndDelete(mkErr* error, unsigned flags, int defaultAnswer) {
    if (!error) return defaultAnswer;
    const int answer = error->Report(flags, defaultAnswer);
    // The error is handed to mkThrowError here, so only the path without a throw deletes it.
    if (answer == 1 && (flags & 2)) mkThrowError(error);
    delete error;
    return answer;
}

bool mkErr::IsSuppressed() {
    return mkGetErrorSuppressions().Lookup(FindPrincipal(true)) != 0;
}

int mkErr::Suppress() {
    return mkGetErrorSuppressions().Add(FindPrincipal(true), false);
}

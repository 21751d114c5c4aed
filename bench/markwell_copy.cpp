// The editor's copy of an element into another document, with many namespace declarations in scope: an
// element <r> with n children (500, 5,000, 50,000), n namespaces declared on it or on its parent, each child
// named in the last one declared. The parse, untimed, grows as n squared in the library itself (each child's
// prefix is looked up through the declarations in scope), about a minute at the largest size. Our side copies
// <r> (cloneNode), appends the copy to a fresh document <t/> and writes <t>; lxml (python3-lxml, over the
// same libxml2) does the same by copy.deepcopy, append and tostring. Both parse the text beforehand, untimed;
// the sides alternate over three rounds, the best round of each is reported with the characters each wrote,
// and the growth exponent per tenfold size. lxml's copy grows as the square of n: past a size where it took
// over a second it is not run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "compat/text/Text.h"
#include "compat/xmldom/XmlDom.h"

namespace {

namespace dom = compat::xmldom;

// The source text: `above` declares the namespaces on <s>, else on <r>.
std::string Source(int n, bool above) {
    std::string declarations, children;
    for (int i = 0; i < n; ++i)
        declarations += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
    const std::string last = "p" + std::to_string(n - 1);
    for (int i = 0; i < n; ++i)
        children += "<" + last + ":c a=\"" + std::to_string(i) + "\"/>";
    return above ? "<s" + declarations + "><r>" + children + "</r></s>"
                 : "<s><r" + declarations + ">" + children + "</r></s>";
}

const char* kPeer = R"(import sys, time, copy
from lxml import etree
n, above = int(sys.argv[1]), sys.argv[2] == '1'
decl = ''.join(' xmlns:p%d="urn:%d"' % (i, i) for i in range(n))
kids = ''.join('<p%d:c a="%d"/>' % (n - 1, i) for i in range(n))
text = ('<s' + decl + '><r>' + kids + '</r></s>') if above else ('<s><r' + decl + '>' + kids + '</r></s>')
r = etree.fromstring(text.encode(), etree.XMLParser(huge_tree=True))[0]
t = etree.fromstring(b'<t/>')
start = time.perf_counter()
t.append(copy.deepcopy(r))
out = etree.tostring(t)
print(time.perf_counter() - start, len(out))
)";

} // namespace

int main() {
    std::printf("copy of <r> (n children, n namespaces in scope) into another document and its writing; "
                "ours cloneNode + appendChild + xml, lxml deepcopy + append + tostring; parses untimed; best "
                "of 3 alternating rounds\n");
    for (const bool above : {false, true}) {
        double previous[2] = {-1, -1};
        for (const int n : {500, 5000, 50000}) {
            dom::Document source = dom::Document::Create();
            if (!source.loadXML(compat::text::FromUtf8(Source(n, above)))) {
                std::printf("n = %d: the source does not parse\n", n);
                return 1;
            }
            std::size_t ourChars = 0;
            std::int64_t peerChars = 0;
            auto ours = [&] {
                dom::Document target = dom::Document::Create();
                target.loadXML(u"<t/>");
                const double start = bench::Now();
                target.documentElement().appendChild(source.documentElement().firstChild().cloneNode(true));
                ourChars = compat::text::ToUtf8(target.documentElement().xml()).size();
                return bench::Now() - start;
            };
            auto peer = [&] {
                double seconds = -1;
                if (!bench::PeerPythonValuesWith(kPeer, std::to_string(n) + (above ? " 1" : " 0"), seconds,
                                                 peerChars))
                    return -1.0;
                return seconds;
            };
            // A peer whose last size took over a second grows out of reach: its figure there is left out.
            const bool peerRuns = previous[1] < 1.0;
            double best = -1, peerBest = -1;
            if (peerRuns)
                bench::Alternate(3, ours, peer, best, peerBest);
            else
                best = bench::BestOf(3, ours);
            std::printf("declared %s, n = %6d: ours %.4f s (%zu chars)", above ? "above" : "on <r>", n, best,
                        ourChars);
            if (peerRuns)
                std::printf(", lxml %.4f s (%lld chars), ratio %.2f", peerBest,
                            static_cast<long long>(peerChars), peerBest > 0 ? best / peerBest : 0.0);
            else
                std::printf(", lxml not run (%.1f s at a tenth of the size)", previous[1]);
            if (previous[0] > 0) std::printf("; exponent ours %.2f", std::log10(best / previous[0]));
            if (previous[1] > 0 && peerBest > 0)
                std::printf(", lxml %.2f", std::log10(peerBest / previous[1]));
            std::printf("\n");
            std::fflush(stdout);
            previous[0] = best;
            previous[1] = peerRuns ? peerBest : 1e9;
        }
    }
    return 0;
}

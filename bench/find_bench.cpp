// The filter's keyword test per file: build a fast finder over the file's text and ask for each
// keyword, against a plain QString::indexOf per keyword over the same texts.
//   find_bench [texts] [units per text]
#include "engine/fast_finder.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace rg_Velmora_MingLingJi;

namespace {

// Text that looks like a file's content: ASCII words and punctuation mixed with runs of common
// Chinese characters, lines of about 60 units.
QString makeText(std::mt19937& rng, int units)
{
    static const char* const words[] = {"the",    "file",  "filter", "data",  "value", "return", "int",
                                        "string", "list",  "index",  "error", "table", "config", "path",
                                        "name",   "begin", "end",    "for",   "while", "static", "void"};
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1);
    std::uniform_int_distribution<int> cjk(0x4E00, 0x4E00 + 2500);
    std::uniform_int_distribution<int> digit(0, 9);
    QString text;
    text.reserve(units + 16);
    int line = 0;
    while (text.size() < units) {
        const int k = kind(rng);
        const qsizetype before = text.size();
        if (k < 6) {
            text += QLatin1String(words[word(rng)]);
            text += QLatin1Char(' ');
        } else if (k < 9) {
            for (int i = 0; i < 4; ++i)
                text += QChar(char16_t(cjk(rng)));
            text += QChar(u'，');
        } else {
            text += QChar(char16_t(u'0' + digit(rng)));
            text += QLatin1String("; ");
        }
        line += int(text.size() - before);
        if (line > 60) {
            text += QLatin1String("\r\n");
            line = 0;
        }
    }
    text.truncate(units);
    return text;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int units = argc > 2 ? std::atoi(argv[2]) : 4096;
    std::mt19937 rng(12345);
    std::vector<QString> texts;
    texts.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        texts.push_back(makeText(rng, units));
    // A word that often occurs, a word that never does (its first letters are common), and a
    // Chinese word that occurs now and then.
    const QStringList keywords = {QStringLiteral("filter data"), QStringLiteral("configure"),
                                  QString(QChar(char16_t(0x4E00 + 7))) + QChar(char16_t(0x4E00 + 11))};

    // Each figure is the best of a few rounds, so that a busy machine disturbs it less.
    using clock = std::chrono::steady_clock;
    constexpr int rounds = 5;
    auto best = [&](auto&& body) {
        double fastest = 1e30;
        long hits = 0;
        for (int r = 0; r < rounds; ++r) {
            hits = 0;
            const auto t0 = clock::now();
            body(hits);
            fastest = std::min(fastest, seconds(clock::now() - t0));
        }
        return std::pair(fastest, hits);
    };

    const auto [plain, plainHits] = best([&](long& hits) {
        for (const QString& text : texts)
            for (const QString& k : keywords)
                hits += text.indexOf(k) != -1;
    });
    rg_VelmoraKuaiSuXinZhaoWenBenLei finder;
    const auto [reused, finderHits] = best([&](long& hits) {
        for (const QString& text : texts) {
            finder.rg_BuildIndex(text, 0);
            for (const QString& k : keywords)
                hits += finder.rg_Find(k, 0) != -1;
        }
    });
    const auto [fresh, freshHits] = best([&](long& hits) {
        for (const QString& text : texts) {
            rg_VelmoraKuaiSuXinZhaoWenBenLei own;
            own.rg_BuildIndex(text, 0);
            for (const QString& k : keywords)
                hits += own.rg_Find(k, 0) != -1;
        }
    });
    const auto [folded, foldedHits] = best([&](long& hits) {
        for (const QString& text : texts) {
            finder.rg_BuildIndex(text, 1);
            for (const QString& k : keywords)
                hits += finder.rg_Find(k, 0) != -1;
        }
    });
    const auto [build, distinct] = best([&](long& hits) {
        for (const QString& text : texts) {
            finder.rg_BuildIndex(text, 0);
            hits += finder.distinctUnits();
        }
    });
    (void)distinct;

    std::printf("%d texts of %d UTF-16 units, %lld keywords each\n", count, units, (long long)keywords.size());
    std::printf("QString::indexOf                 %8.3f s  (%ld hits)\n", plain, plainHits);
    std::printf("finder, one reused object        %8.3f s  (%ld hits)  ratio %.2f\n", reused, finderHits,
                reused / plain);
    std::printf("finder, a new object per text    %8.3f s  (%ld hits)  ratio %.2f\n", fresh, freshHits, fresh / plain);
    std::printf("finder ignoring case, reused     %8.3f s  (%ld hits)  ratio %.2f\n", folded, foldedHits,
                folded / plain);
    std::printf("index building alone, reused     %8.3f s\n", build);
    const bool same = plainHits == finderHits && plainHits == freshHits;
    std::printf("%s\n", same ? "results agree" : "RESULTS DIFFER");
    return same ? 0 : 1;
}

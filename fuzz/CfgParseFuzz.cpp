// The configuration reader over arbitrary text: every getter at every index (and just past the counts) must give
// a value, never a crash.
#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefArray.h"
#include "scenes/CfgParseHelper.h"

#include <cstdint>
#include <string>

// Splits the input into lines, places them directly in the reader's own state, and calls its
// getters with line and field indices from -1 to one past the last, and element indices from -1 to
// 3. Results are discarded, since only surviving the calls matters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::PoolManager::ScopedPool pool;
    CfgParseHelper cfg("");
    cfg.lines = CfgParseHelper::splitLines(std::string(reinterpret_cast<const char*>(data), size));
    cfg.loaded = true;

    const int lineCount = cfg.getLineCount();
    for (int line = -1; line <= lineCount; ++line) {
        cfg.getLine(line);
        engine::RefArray* fields = cfg.getArrBySplice(line);
        // A null array counts as zero fields, so the loop below still tries fields -1 and 0; three
        // fields would give -1 to 3.
        const int fieldCount = fields ? static_cast<int>(fields->count()) : 0;
        cfg.getArrByComma(line);
        cfg.getArr2Hier(line);
        for (int field = -1; field <= fieldCount; ++field) {
            cfg.getElementBySplice(line, field);
            cfg.getIntElementBySplice(line, field);
            for (int element = -1; element <= 3; ++element) {
                cfg.getElement2Hier(line, field, element);
                cfg.isExistElement2Hier(line, field, element);
            }
        }
        for (int element = -1; element <= 3; ++element) {
            cfg.getElementByComma(line, element);
            cfg.getFromStrByComma(cfg.getLine(line), element);
        }
    }
    return 0;
}

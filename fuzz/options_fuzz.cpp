// The tool's option handler on any option and value texts.
#include "common/cmdline.h"
#include "fuzz.h"
#include "tool/tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t split = std::min(all.find('\0'), all.size());
    std::string option = all.substr(0, split);
    std::string value = split < all.size() ? TextOf(data + split + 1, size - split - 1) : "";
    toolSettings = TOOL_SETTINGS_INIT;
    FUZZ_CHECK(OnToolOption(0, SCAN_MSG_ARGUMENT, option.c_str(), value.c_str()) == 0);
    for (int32_t flag :
         {toolSettings.language, toolSettings.beep, toolSettings.restore, toolSettings.noTaskList,
          toolSettings.toggle, toolSettings.verbose, toolSettings.sizeNext}) {
        FUZZ_CHECK(flag == 0 || flag == 1);
    }
    // Only a size option sets the width: /SIZE:n, /S:n, --size=n (the scanner
    // hands it over as "/-SIZE=n") and --size with its value.
    bool isSize = option == "/SIZE" || option == "/S" || option == "/-SIZE" ||
                  option.rfind("/-SIZE=", 0) == 0;
    FUZZ_CHECK(isSize || toolSettings.width == TOOL_DEFAULT_WIDTH);
    // A --size without its value waits for the next argument, and takes it.
    FUZZ_CHECK(toolSettings.sizeNext == (option == "/-SIZE" && value.empty() ? 1 : 0));
    if (toolSettings.sizeNext != 0) {
        FUZZ_CHECK(OnToolOption(0, SCAN_MSG_ARGUMENT, "", "120") == 0);
        FUZZ_CHECK(toolSettings.width == 120 && toolSettings.sizeNext == 0);
    }
    FUZZ_CHECK(OnToolOption(0, SCAN_MSG_QUERY_PAIR, option.c_str(), value.c_str()) == 0);
    return 0;
}

// The seven entry points of the card store module. Each one turns the host's
// texts into strings, asks the store, and never lets an exception out.
#include "CardStore.h"
#include "verbando_plugin.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <string>

namespace {
// Built on first use, which C++ makes thread-safe, and shared by all entry points. Its destructor
// closes the database if the host never calls Close.
CardStore& store()
{
    static CardStore instance;
    return instance;
}

// The length comes from the header in front of the text, not from a search for the terminator, so
// the pointer must be a real host text or null. Null is the empty text.
std::u16string fromHost(const vb_char* text)
{
    if (!text)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(vb_text_length(text)));
}

// An empty string becomes the null pointer, because vb_text_new returns null for length 0.
// Otherwise the receiver owns the new text.
vb_char* toHost(const std::u16string& text)
{
    return vb_text_new(reinterpret_cast<const vb_char*>(text.data()), static_cast<int32_t>(text.size()));
}

// The store lives beside the module file: <folder>/cardstore.db, seeded from
// <folder>/cardstore.seed.sql when new.
std::string moduleFolder()
{
#ifdef _WIN32
    HMODULE self = nullptr;
    char path[MAX_PATH] = {};
    // An address inside this module makes Windows return the module itself rather than the host
    // program. The reference count stays unchanged, so the lookup does not keep the module loaded.
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&moduleFolder), &self) &&
        GetModuleFileNameA(self, path, MAX_PATH) > 0) {
        const std::string full = path;
        // The trailing separator is kept, because callers append file names directly. Without a
        // usable path the current folder is used.
        const size_t slash = full.find_last_of("\\/");
        if (slash != std::string::npos)
            return full.substr(0, slash + 1);
    }
    return ".\\";
#else
    Dl_info info{};
    // dladdr names the shared library that contains this function.
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) && info.dli_fname) {
        const std::string path = info.dli_fname;
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos)
            return path.substr(0, slash + 1);
    }
    return "./";
#endif
}

// Falls back to 1, an order, for empty or non-numeric text, so only a text of zeros selects the
// trial. "0" gives 0, "12" gives 12, "-1" gives 1.
int openTypeOf(const std::u16string& text)
{
    if (text.empty())
        return 1;
    int value = 0;
    for (char16_t c : text) {
        // The bound is tested before multiplying, so the value never exceeds 1000009 and cannot
        // overflow.
        if (c < u'0' || c > u'9' || value > 100000)
            return 1;
        value = value * 10 + (c - u'0');
    }
    return value;
}
} // namespace

extern "C" {

VB_EXPORT vb_bool Open(int32_t* IntfType)
{
    try {
        const std::string folder = moduleFolder();
        if (!store().open(folder + "cardstore.db", folder + "cardstore.seed.sql"))
            return 0;
        // Written only on success, and the host may pass null.
        if (IntfType)
            *IntfType = 1;
        return 1;
    } catch (...) {
        return 0;
    }
}

VB_EXPORT void Close(void)
{
    try {
        store().close();
    } catch (...) {
    }
}

// The sample has no window: its "settings" are the stock summary it writes
// to cardstore.txt beside the database.
VB_EXPORT vb_bool ShowSetup(void)
{
    try {
        return store().writeReport(moduleFolder() + "cardstore.txt") ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// 0 means the type is not sold at this price, while -1 means an exception was caught.
VB_EXPORT int32_t FixCardType(const vb_char* TypeNo, vb_currency Price)
{
    try {
        return store().fixCardType(fromHost(TypeNo), Price);
    } catch (...) {
        return -1;
    }
}

VB_EXPORT int32_t AssignCardInfo(const vb_char* tid, const vb_char* TypeNo, const vb_char* OptName,
                                 const vb_char* ClsAcc, const vb_char* RechAcc, vb_currency /*Price*/,
                                 int32_t* CardId, vb_char** CardNo, vb_char** Pwd)
{
    try {
        // Checked before anything is assigned, since a card taken without a place to return it
        // would be lost to the caller.
        if (!CardId || !CardNo || !Pwd)
            return -1;
        // On the way in CardNo carries the menu entry's open type (0 = trial).
        const int openType = openTypeOf(fromHost(*CardNo));
        int cardId = 0;
        std::u16string cardNo, pwd;
        const int result =
            store().assignCard(fromHost(tid), fromHost(TypeNo), fromHost(OptName), fromHost(ClsAcc),
                               fromHost(RechAcc), openType, cardId, cardNo, pwd);
        // The slots change only on success. vb_text_assign releases the open type text that CardNo
        // brought in, so that text must be read before this point.
        if (result == VB_CARD_ASSIGNED) {
            *CardId = cardId;
            vb_text_assign(CardNo, toHost(cardNo));
            vb_text_assign(Pwd, toHost(pwd));
        }
        return result;
    } catch (...) {
        return -1;
    }
}

VB_EXPORT int32_t DoRech(const vb_char* CardNo, const vb_char* Pwd, const vb_char* RechAcc, vb_char** IntfId,
                         vb_char** Meg)
{
    try {
        std::u16string intfId, meg;
        const int result = store().recharge(fromHost(CardNo), fromHost(Pwd), fromHost(RechAcc), intfId, meg);
        // Both slots are replaced whatever the result, so old content never passes for a new
        // reply; a text the store left empty arrives as null.
        vb_text_assign(IntfId, toHost(intfId));
        vb_text_assign(Meg, toHost(meg));
        return result;
    } catch (...) {
        return -1;
    }
}

VB_EXPORT vb_bool SaveRechRes(int32_t RechRes, vb_bool DummySendRes, int32_t CardId, const vb_char* IntfId,
                              const vb_char* Remark)
{
    try {
        // A negative RechRes also retires the card and frees its order. 0 tells the host that
        // nothing was recorded.
        return store().saveResult(RechRes, DummySendRes != 0, CardId, fromHost(IntfId), fromHost(Remark)) ? 1
                                                                                                          : 0;
    } catch (...) {
        return 0;
    }
}

} // extern "C"

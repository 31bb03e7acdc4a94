// A plug-in module whose behaviour is chosen at build time, for exercising the
// host's loading rules and its guards around misbehaving modules:
//   TESTMOD_GOOD          all seven exports, well-behaved, counts calls
//   TESTMOD_NO_FIX        lacks FixCardType
//   TESTMOD_OPEN_FALSE    Open answers false
//   TESTMOD_THROWING      every call but Open and Close throws a C++ exception
//   TESTMOD_GARBAGE       damaged texts, Booleans other than 0/1, card id with failure
//   TESTMOD_MARKER        as GOOD, and its start-up code creates the file named by
//                         $VERBANDO_TESTMOD_MARKER, so a test sees that it was loaded
#include "verbando_plugin.h"

#ifdef TESTMOD_MARKER
#define TESTMOD_GOOD
#include <cstdio>
#include <cstdlib>

namespace {
struct LoadMarker
{
    LoadMarker()
    {
        if (const char* path = std::getenv("VERBANDO_TESTMOD_MARKER")) {
            if (std::FILE* file = std::fopen(path, "w"))
                std::fclose(file);
        }
    }
} loadMarker;
} // namespace
#endif

#include <stdexcept>
#include <string>

namespace {
vb_char* text(const char16_t* s)
{
    std::u16string value(s);
    return vb_text_new(reinterpret_cast<const vb_char*>(value.data()), static_cast<int32_t>(value.size()));
}

std::u16string fromHost(const vb_char* t)
{
    return t ? std::u16string(reinterpret_cast<const char16_t*>(t), static_cast<size_t>(vb_text_length(t)))
             : std::u16string();
}

#ifdef TESTMOD_GARBAGE
// A text whose header claims another element size; the host must not trust it.
vb_char* damagedText()
{
    vb_char* t = text(u"damaged");
    vb_text_header_of(t)->elem_size = 1;
    return t;
}
#endif
} // namespace

extern "C" {

VB_EXPORT vb_bool Open(int32_t* IntfType)
{
    *IntfType = 42;
#ifdef TESTMOD_OPEN_FALSE
    return 0;
#else
    return 1;
#endif
}

VB_EXPORT void Close(void) {}

VB_EXPORT vb_bool ShowSetup(void)
{
#if defined(TESTMOD_THROWING)
    throw std::runtime_error("setup");
#elif defined(TESTMOD_GARBAGE)
    return 7;
#else
    return 1;
#endif
}

#ifndef TESTMOD_NO_FIX
VB_EXPORT int32_t FixCardType(const vb_char* TypeNo, vb_currency Price)
{
#ifdef TESTMOD_THROWING
    throw std::runtime_error("fix");
#endif
    // Type "CARD" at any price; the price in yuan otherwise, to check the Currency layout.
    if (fromHost(TypeNo) == u"CARD")
        return 5;
    return static_cast<int32_t>(Price / 10000);
}
#endif

VB_EXPORT int32_t AssignCardInfo(const vb_char* tid, const vb_char* TypeNo, const vb_char* OptName,
                                 const vb_char* ClsAcc, const vb_char* RechAcc, vb_currency Price,
                                 int32_t* CardId, vb_char** CardNo, vb_char** Pwd)
{
    (void)TypeNo;
    (void)OptName;
    (void)ClsAcc;
    (void)Price;
#if defined(TESTMOD_THROWING)
    (void)tid;
    (void)RechAcc;
    (void)Pwd;
    *CardId = 9;
    vb_text_assign(CardNo, text(u"half-done"));
    throw std::runtime_error("assign");
#elif defined(TESTMOD_GARBAGE)
    (void)tid;
    (void)RechAcc;
    (void)Pwd;
    *CardId = 77;
    vb_text_assign(CardNo, damagedText());
    return -3;
#else
    // Echo the inputs so the host's marshalling can be checked: card number =
    // tid + "|" + the open type passed in CardNo, password = the recharge account.
    const std::u16string number = fromHost(tid) + u"|" + fromHost(*CardNo);
    *CardId = 1234;
    vb_text_assign(CardNo, vb_text_new(reinterpret_cast<const vb_char*>(number.data()),
                                       static_cast<int32_t>(number.size())));
    const std::u16string acc = fromHost(RechAcc);
    vb_text_assign(
        Pwd, vb_text_new(reinterpret_cast<const vb_char*>(acc.data()), static_cast<int32_t>(acc.size())));
    return 1;
#endif
}

VB_EXPORT int32_t DoRech(const vb_char* CardNo, const vb_char* Pwd, const vb_char* RechAcc, vb_char** IntfId,
                         vb_char** Meg)
{
    (void)CardNo;
    (void)Pwd;
    (void)RechAcc;
#if defined(TESTMOD_THROWING)
    (void)Meg;
    vb_text_assign(IntfId, text(u"partial"));
    throw std::runtime_error("recharge");
#elif defined(TESTMOD_GARBAGE)
    vb_text_assign(IntfId, damagedText());
    vb_text_assign(Meg, nullptr);
    return 3;
#else
    vb_text_assign(IntfId, text(u"T-1"));
    // An empty output text is the null pointer.
    vb_text_assign(Meg, nullptr);
    return 0;
#endif
}

VB_EXPORT vb_bool SaveRechRes(int32_t RechRes, vb_bool DummySendRes, int32_t CardId, const vb_char* IntfId,
                              const vb_char* Remark)
{
    (void)DummySendRes;
    (void)Remark;
#if defined(TESTMOD_THROWING)
    (void)RechRes;
    (void)CardId;
    (void)IntfId;
    throw std::runtime_error("save");
#elif defined(TESTMOD_GARBAGE)
    (void)RechRes;
    (void)CardId;
    (void)IntfId;
    return 2;
#else
    return RechRes == 0 && CardId == 1234 && fromHost(IntfId) == u"T-1" ? 1 : 0;
#endif
}

} // extern "C"

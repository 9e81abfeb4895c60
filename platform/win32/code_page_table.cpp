/*
 * Maps Windows code page numbers to ICU converter names and answers a few questions about how a
 * code page behaves. The table is a compile-time array sorted by number, which FindCodePage
 * searches by halves and AllCodePages exposes whole. ResolveCodePage comes before the other
 * lookups, because they compare plain numbers and do not know symbolic values such as CP_ACP.
 * Several numbers may share one converter, as 20932 and 51932 do, so a converter name does not
 * lead back to a single code page. Nothing here changes at run time, so threads can use it without
 * locking.
 */
#include "platform/win32/code_page_table.h"

#include <algorithm>
#include <array>

namespace Morwick::platform::text {
namespace {

// Every code page of the MIME charset names the writers know. ICU 72 has no converter for
// Johab (1361), most Macintosh scripts, the CNS/Eten/IA5/T.61/ISO-6937 families, the EBCDIC
// pages 20423, 20833, 20880, 20905 and 20924, and Europa (29001).
constexpr std::array kCodePages = {
    CodePageEntry{37, "ibm-37_P100-1995"},        CodePageEntry{437, "ibm-437_P100-1995"},
    CodePageEntry{500, "ibm-500_P100-1995"},      CodePageEntry{708, "ibm-1089_P100-1995"},
    CodePageEntry{720, "ibm-720_P100-1997"},      CodePageEntry{737, "ibm-737_P100-1997"},
    CodePageEntry{775, "ibm-775_P100-1996"},      CodePageEntry{850, "ibm-850_P100-1995"},
    CodePageEntry{852, "ibm-852_P100-1995"},      CodePageEntry{855, "ibm-855_P100-1995"},
    CodePageEntry{857, "ibm-857_P100-1995"},      CodePageEntry{858, "ibm-858_P100-1997"},
    CodePageEntry{860, "ibm-860_P100-1995"},      CodePageEntry{861, "ibm-861_P100-1995"},
    CodePageEntry{862, "ibm-862_P100-1995"},      CodePageEntry{863, "ibm-863_P100-1995"},
    CodePageEntry{864, "ibm-864_X110-1999"},      CodePageEntry{865, "ibm-865_P100-1995"},
    CodePageEntry{866, "ibm-866_P100-1995"},      CodePageEntry{869, "ibm-869_P100-1995"},
    CodePageEntry{870, "ibm-870_P100-1995"},      CodePageEntry{874, "windows-874-2000"},
    CodePageEntry{875, "ibm-875_P100-1995"},      CodePageEntry{932, "ibm-943_P15A-2003"},
    CodePageEntry{936, "windows-936-2000"},       CodePageEntry{949, "windows-949-2000"},
    CodePageEntry{950, "windows-950-2000"},       CodePageEntry{1026, "ibm-1026_P100-1995"},
    CodePageEntry{1047, "ibm-1047_P100-1995"},    CodePageEntry{1140, "ibm-1140_P100-1997"},
    CodePageEntry{1141, "ibm-1141_P100-1997"},    CodePageEntry{1142, "ibm-1142_P100-1997"},
    CodePageEntry{1143, "ibm-1143_P100-1997"},    CodePageEntry{1144, "ibm-1144_P100-1997"},
    CodePageEntry{1145, "ibm-1145_P100-1997"},    CodePageEntry{1146, "ibm-1146_P100-1997"},
    CodePageEntry{1147, "ibm-1147_P100-1997"},    CodePageEntry{1148, "ibm-1148_P100-1997"},
    CodePageEntry{1149, "ibm-1149_P100-1997"},    CodePageEntry{1200, "UTF-16LE"},
    CodePageEntry{1201, "UTF-16BE"},              CodePageEntry{1250, "ibm-5346_P100-1998"},
    CodePageEntry{1251, "ibm-5347_P100-1998"},    CodePageEntry{1252, "ibm-5348_P100-1997"},
    CodePageEntry{1253, "ibm-5349_P100-1998"},    CodePageEntry{1254, "ibm-5350_P100-1998"},
    CodePageEntry{1255, "ibm-9447_P100-2002"},    CodePageEntry{1256, "ibm-9448_X100-2005"},
    CodePageEntry{1257, "ibm-9449_P100-2002"},    CodePageEntry{1258, "ibm-5354_P100-1998"},
    CodePageEntry{1361, nullptr},                 CodePageEntry{10000, "macos-0_2-10.2"},
    CodePageEntry{10001, nullptr},                CodePageEntry{10002, nullptr},
    CodePageEntry{10003, nullptr},                CodePageEntry{10004, nullptr},
    CodePageEntry{10005, nullptr},                CodePageEntry{10006, "macos-6_2-10.4"},
    CodePageEntry{10007, "macos-7_3-10.2"},       CodePageEntry{10008, nullptr},
    CodePageEntry{10010, nullptr},                CodePageEntry{10017, nullptr},
    CodePageEntry{10021, nullptr},                CodePageEntry{10029, "macos-29-10.2"},
    CodePageEntry{10079, nullptr},                CodePageEntry{10081, "macos-35-10.2"},
    CodePageEntry{10082, nullptr},                CodePageEntry{12000, "UTF-32LE"},
    CodePageEntry{12001, "UTF-32BE"},             CodePageEntry{20000, nullptr},
    CodePageEntry{20001, nullptr},                CodePageEntry{20002, nullptr},
    CodePageEntry{20003, nullptr},                CodePageEntry{20004, nullptr},
    CodePageEntry{20005, nullptr},                CodePageEntry{20105, nullptr},
    CodePageEntry{20106, nullptr},                CodePageEntry{20107, nullptr},
    CodePageEntry{20108, nullptr},                CodePageEntry{20127, "US-ASCII"},
    CodePageEntry{20261, nullptr},                CodePageEntry{20269, nullptr},
    CodePageEntry{20273, "ibm-273_P100-1995"},    CodePageEntry{20277, "ibm-277_P100-1995"},
    CodePageEntry{20278, "ibm-278_P100-1995"},    CodePageEntry{20280, "ibm-280_P100-1995"},
    CodePageEntry{20284, "ibm-284_P100-1995"},    CodePageEntry{20285, "ibm-285_P100-1995"},
    CodePageEntry{20290, "ibm-290_P100-1995"},    CodePageEntry{20297, "ibm-297_P100-1995"},
    CodePageEntry{20420, "ibm-420_X120-1999"},    CodePageEntry{20423, nullptr},
    CodePageEntry{20424, "ibm-424_P100-1995"},    CodePageEntry{20833, nullptr},
    CodePageEntry{20838, "ibm-838_P100-1995"},    CodePageEntry{20866, "ibm-878_P100-1996"},
    CodePageEntry{20871, "ibm-871_P100-1995"},    CodePageEntry{20880, nullptr},
    CodePageEntry{20905, nullptr},                CodePageEntry{20924, nullptr},
    CodePageEntry{20932, "euc-jp-2007"},          CodePageEntry{20936, "ibm-1383_P110-1999"},
    CodePageEntry{20949, "ibm-970_P110_P110-2006_U2"}, CodePageEntry{21025, "ibm-1025_P100-1995"},
    CodePageEntry{21866, "ibm-1168_P100-2002"},   CodePageEntry{28591, "ISO-8859-1"},
    CodePageEntry{28592, "ibm-912_P100-1995"},    CodePageEntry{28593, "ibm-913_P100-2000"},
    CodePageEntry{28594, "ibm-914_P100-1995"},    CodePageEntry{28595, "ibm-915_P100-1995"},
    CodePageEntry{28596, "ibm-1089_P100-1995"},   CodePageEntry{28597, "ibm-9005_X110-2007"},
    CodePageEntry{28598, "ibm-5012_P100-1999"},   CodePageEntry{28599, "ibm-920_P100-1995"},
    CodePageEntry{28603, "ibm-921_P100-1995"},    CodePageEntry{28605, "ibm-923_P100-1998"},
    CodePageEntry{29001, nullptr},                CodePageEntry{38598, "ibm-5012_P100-1999"},
    // The three ISO-2022-JP pages read every form of half-width katakana, as on Windows.
    CodePageEntry{50220, "ISO_2022,locale=ja,version=3"}, CodePageEntry{50221, "ISO_2022,locale=ja,version=3"},
    CodePageEntry{50222, "ISO_2022,locale=ja,version=3"}, CodePageEntry{50225, "ISO_2022,locale=ko,version=0"},
    CodePageEntry{50227, "ISO_2022,locale=zh,version=0"}, CodePageEntry{51932, "euc-jp-2007"},
    CodePageEntry{51936, "ibm-1383_P110-1999"},   CodePageEntry{51949, "ibm-970_P110_P110-2006_U2"},
    CodePageEntry{52936, "HZ"},                   CodePageEntry{54936, "gb18030"},
    CodePageEntry{57002, "ISCII,version=0"},      CodePageEntry{57003, "ISCII,version=1"},
    CodePageEntry{57004, "ISCII,version=5"},      CodePageEntry{57005, "ISCII,version=6"},
    CodePageEntry{57006, "ISCII,version=1"},      CodePageEntry{57007, "ISCII,version=4"},
    CodePageEntry{57008, "ISCII,version=7"},      CodePageEntry{57009, "ISCII,version=8"},
    CodePageEntry{57010, "ISCII,version=3"},      CodePageEntry{57011, "ISCII,version=2"},
    CodePageEntry{65000, "UTF-7"},                CodePageEntry{65001, "UTF-8"},
};
// A row lost or added by accident stops the build; change this number together with the table.
static_assert(kCodePages.size() == 140);

// Evaluated by the compiler for the assertion below. The comparison is >=, so a repeated number
// fails as well as one out of order: 28599 followed by 28603 passes, while two rows for 1252 would
// not. Without strict order the search could miss a row that is there, and with duplicates it
// would only ever return the first.
constexpr bool IsSorted() {
  for (std::size_t i = 1; i < kCodePages.size(); ++i)
    if (kCodePages[i - 1].codePage >= kCodePages[i].codePage) return false;
  return true;
}
static_assert(IsSorted(), "FindCodePage searches the table by halves");

// Windows refuses any flag for these (its stateful and algorithmic converters).
constexpr std::array<UINT, 17> kNoFlagCodePages = {50220, 50221, 50222, 50225, 50227, 52936, 57002,
                                                   57003, 57004, 57005, 57006, 57007, 57008, 57009,
                                                   57010, 57011, 65000};

}  // namespace

// The span views the static array, so it stays valid for the whole run of the program. It includes
// the rows whose icuName is null; a caller that goes on to open converters has to check for them.
std::span<const CodePageEntry> AllCodePages() { return kCodePages; }

// There are two different ways to have no converter. A null result means the number is not in the
// table; an entry with a null icuName, such as 1361, means the code page is known but ICU cannot
// convert it. Callers must test both before using the name. The entry belongs to the static table
// and is never freed.
const CodePageEntry* FindCodePage(UINT codePage) {
  // lower_bound gives the first row whose number is not below the one asked for, which need not be
  // equal to it. Asking for 1253 lands on its own row, but 1259 lands on 1361.
  const auto it = std::lower_bound(kCodePages.begin(), kCodePages.end(), codePage,
                                   [](const CodePageEntry& e, UINT cp) { return e.codePage < cp; });
  // The end test must come first: 65002 is above the last row, 65001, and leaves an iterator that
  // may not be dereferenced. The equality test then turns near misses like 1259 into null.
  return it != kCodePages.end() && it->codePage == codePage ? &*it : nullptr;
}

// The ANSI, OEM and thread code pages are UTF-8 on this platform, as on a Windows set to
// "Use Unicode UTF-8 for worldwide language support".
UINT ResolveCodePage(UINT codePage) {
  // The symbolic values are small numbers, 0 to 3, that lie below the first row of the table, 37.
  // Passed to FindCodePage unresolved, they would find nothing.
  switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
      return CP_UTF8;
    // The Macintosh default is the one symbolic value that does not become UTF-8: it stands for
    // 10000, which has a row and a converter of its own.
    case CP_MACCP:
      return 10000;
    default:
      // Any other number comes back as it is, even one that no row has, so a result from here is
      // not yet proof of a known code page; FindCodePage decides that. Resolving twice is
      // harmless, since neither CP_UTF8 nor 10000 is a symbolic value.
      return codePage;
  }
}

// 1200 and 1201 are UTF-16 and 12000 and 12001 are UTF-32, little-endian first in each pair.
// GB18030 (54936) is not counted here, though it too can encode all of Unicode. CP_ACP gives false
// unless it has been resolved to CP_UTF8 beforehand.
bool IsUnicodeCodePage(UINT codePage) {
  return codePage == CP_UTF7 || codePage == CP_UTF8 || codePage == 1200 || codePage == 1201 ||
         codePage == 12000 || codePage == 12001;
}

// A plain scan is enough for 17 numbers, and the list need not be kept sorted for it. UTF-7
// (65000) is in the list but UTF-8 (65001) and GB18030 are not, so this is a separate question
// from IsUnicodeCodePage: for 65000 both answer true, for 65001 only the other one does.
bool TakesNoFlags(UINT codePage) {
  return std::find(kNoFlagCodePages.begin(), kNoFlagCodePages.end(), codePage) != kNoFlagCodePages.end();
}

}  // namespace Morwick::platform::text

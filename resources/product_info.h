// Where users find the product: shown in the status bar, opened from the
// Help menu and named when help cannot be opened. Hosts under .example are
// reserved and never resolve to somebody else's site.
#pragma once

namespace qb {

inline constexpr char kWebSiteHost[] = "www.quillbay.example";
inline constexpr char kHomePageAddress[] =
    "http://www.quillbay.example/index.htm";
inline constexpr char kSupportEmail[] = "support@quillbay.example";

}  // namespace qb

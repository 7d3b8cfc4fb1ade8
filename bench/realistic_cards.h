// Stand-alone vCard 2.1 files as address books of other programs export
// them: name, organisation, title, four or five TEL lines with faxes, an
// e-mail address, a work and a home address, a quoted-printable NOTE with
// soft line breaks, CHARSET parameters; 650 to 950 bytes each, CR LF line
// ends. The same index always gives the same card.
#pragma once

#include <cstdint>
#include <string>

namespace ruxel::bench {

// The text of card i.
std::string RealisticCard(uint32_t i);

}  // namespace ruxel::bench

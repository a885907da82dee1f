// The mode of the electronic-bid window, which also names the kind of file written or read; the
// export's writers and checks read it without the window.
#pragma once

#include <cstdint>

enum class BidFormMode : std::int32_t {
  Tender = 0,              // write a tender file (招标)
  Bid = 1,                 // write a bid file (投标; also the settlement XML)
  ControlPrice = 2,        // write a control-price file (招标控制价)
  ImportTender = -1,       // import a tender file (.gxzb)
  ImportControlPrice = -3  // import a control-price or bid file (.gxtb)
};

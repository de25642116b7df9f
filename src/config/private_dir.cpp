#include "config/private_dir.h"

namespace qln {

std::string PrivateDirectorySddl(const std::string& userSid) {
    // P: protected; OICI: inherited by files and sub-directories; FA: full access;
    // SY: local system; BA: built-in administrators.
    return "D:P(A;OICI;FA;;;" + userSid + ")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
}

}  // namespace qln

// Built-in English texts written into every block unless the description overrides them.
#include "builder.h"

namespace qln::builder {

namespace {
// One constant feeds the download host into both error texts 1001 and 1016, so the two stay in
// step.
const char kJavaDownloadHost[] = "www.java.com";
}

// Narrow texts for ids 1000 to 1020. The "{0}" marks are kept verbatim as placeholders; nothing
// here substitutes them. Callers merge this list with emplace, so any id the description sets
// keeps the description's text. A new vector is built on every call.
std::vector<std::pair<ConfigId, std::string>> DefaultErrorTexts() {
    const std::string host = kJavaDownloadHost;
    // "\n" inside a text is a line break within that one message, not a separator between entries.
    return {
        {1000, "Error"},
        {1001,
         "No JVM could be found on your system.\nPlease define TARROW_JAVA_HOME\nto point to an "
         "installed JDK or JRE or download a JRE from " +
             host + "."},
        {1002,
         "The JVM found in your path is damaged.\nPlease reinstall or define "
         "TARROW_JAVA_HOME\nto point to an installed JDK or JRE."},
        {1003, "The {0} environment variable does not\npoint to a working JDK or JRE."},
        {1004,
         "The JVM found at {0} is damaged.\nPlease reinstall or define TARROW_JAVA_HOME\nto "
         "point to an installed JDK or JRE."},
        {1005,
         "The JVM could not be started. The maximum heap size (-Xmx) might be too large or an "
         "antivirus or firewall tool could block the execution."},
        {1006, "File or directory {0} not found or empty\n"},
        {1007, "Wrong Parameter Usage"},
        {1008, "The environment variable {0} has to be defined"},
        {1009, "An internal error occurred (error code: {0})"},
        {1010, "Couldn't load main class."},
        {1011, "Main method not found."},
        {1012, "Error"},
        {1013, "Ok"},
        {1014, "An error occurred while starting up {0}:"},
        {1015, "You must be at least Poweruser to run this program."},
        {1016,
         "No JVM could be found on your system.\nPlease define TARROW_JAVA_HOME\nto point to an "
         "installed {0}-bit JDK or JRE or download a JRE from " +
             host + "."},
        {1017, "The {0} environment variable does not\npoint to a working 32-bit JDK or JRE."},
        {1018, "The {0} environment variable does not\npoint to a working 64-bit JDK or JRE."},
        {1019,
         "The JVM found at {0} is damaged.\nPlease reinstall or define TARROW_JAVA_HOME\nto "
         "point to an installed 32-bit JDK or JRE."},
        {1020,
         "The JVM found at {0} is damaged.\nPlease reinstall or define TARROW_JAVA_HOME\nto "
         "point to an installed 64-bit JDK or JRE."},
    };
}

// Wide texts for ids 20001 to 20020, with no text for 20017. applicationName is spliced only into
// 20001 and 20007. The printf directives such as %S and %.2f matter beyond display:
// Loader::ReadMessages compares a replacement's directives with these texts, so editing a
// directive here changes what every replacement must contain.
std::vector<std::pair<ConfigId, std::u16string>> DefaultMessages(
    const std::u16string& applicationName) {
    // In 20008, "%%" is printf's literal percent sign, not a directive with an argument.
    return {
        {20001,
         applicationName + u" is downloading the Java(TM) Runtime Environment. Please wait."},
        {20002, u"Cannot initialize wininet.dll. Please install\nInternet Explorer 3.0 or higher."},
        {20003,
         u"Error downloading the Java(TM) Runtime Environment.\nPlease check your internet "
         u"connection and start setup again."},
        {20004, u"Please choose the file \"java.exe\" of the JRE"},
        {20005,
         u"The quillon wizard could not find a Java(TM) Runtime Environment on your system. You "
         u"can locate or download a suitable %S-bit JRE."},
        {20006,
         u"The quillon wizard could not find a Java(TM) Runtime Environment on your system. "
         u"Please locate a suitable %S-bit JRE."},
        {20007, applicationName +
                    u" is preparing the quillon Wizard which will guide you through the rest of "
                    u"the setup process."},
        {20008, u"%.2f MB of %.2f MB (%.1f%%) at %.1f kb/s"},
        {20009, u"Initializing connection ..."},
        {20010, u"Download"},
        {20011, u"Locate"},
        {20012, u"Cancel"},
        {20013, u"quillon Wizard"},
        {20014,
         u"The Java(TM) VM could not be started. Please restart\nthe installation.You may use the "
         u"parameter \"/manual\"\nto download or manually select a different VM."},
        {20015,
         u"The installer did not start up correctly on the last run.\nThis is probably caused by "
         u"a corrupted Java VM.\nDo you want to download or manually select the JVM?"},
        {20016, u"The installation file is corrupted. If it is a download please try it again."},
        {20018, u"Not Enough Disk Space"},
        {20019, u"minimum version:"},
        {20020, u"maximum version:"},
    };
}

}  // namespace qln::builder

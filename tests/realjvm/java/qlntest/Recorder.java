package qlntest;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;

/** Appends what the Java side saw to the file named by the property "qln.record". */
public final class Recorder {
    private static final String[] PROPERTIES = {
        "tarrow.semaphoreName", "tarrow.manualJre", "tarrow.isQuillon", "tarrow.moduleName",
        "sun.java.command", "tarrow.processCommFile", "tarrow.tempDir",
        "tarrow.unextractedPosition", "java.library.path", "tarrow.consoleCodepage",
        "java.class.path", "user.language", "user.country", "sun.locale.formatasdefault",
        "qln.configured", "qln.file", "qln.included", "qln.firstrun"
    };

    private Recorder() {}

    public static void line(String text) {
        String path = System.getProperty("qln.record");
        if (path == null) return;
        try (Writer out = new OutputStreamWriter(new FileOutputStream(path, true),
                StandardCharsets.UTF_8)) {
            out.write(text);
            out.write('\n');
        } catch (IOException e) {
            throw new RuntimeException(e);
        }
    }

    /** Each argument as its UTF-16 units in hexadecimal, so nothing depends on encodings. */
    public static void main(String launcher, String[] args) {
        line("main " + launcher + " " + args.length);
        for (int i = 0; i < args.length; i++) {
            StringBuilder units = new StringBuilder();
            for (int j = 0; j < args[i].length(); j++) {
                if (j > 0) units.append(' ');
                units.append(String.format("%04x", (int) args[i].charAt(j)));
            }
            line("arg " + i + " " + units);
        }
        for (String name : PROPERTIES) {
            String value = System.getProperty(name);
            if (value != null) line("prop " + name + "=" + value);
        }
        for (String arg : args) {
            if (arg.equals("--throw")) throw new IllegalStateException("main failed on purpose");
        }
    }
}

/* Adds or removes a DER certificate in the current user's "Root" store of the session's
 * prefix, so that WinINet trusts a test server's self-signed certificate.
 * usage: trust_root add|remove <file.der>     exit 0 on success */
#include <windows.h>
/* wincrypt.h needs the types of windows.h. */
#include <wincrypt.h>

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    FILE* file = fopen(argv[2], "rb");
    if (!file) return 3;
    static BYTE der[65536];
    size_t size = fread(der, 1, sizeof der, file);
    fclose(file);
    HCERTSTORE store =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, "Root");
    if (!store) return 4;
    PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, der, (DWORD)size);
    if (!cert) return 5;
    BOOL ok;
    if (lstrcmpA(argv[1], "add") == 0) {
        ok = CertAddCertificateContextToStore(store, cert, CERT_STORE_ADD_REPLACE_EXISTING, NULL);
    } else {
        PCCERT_CONTEXT found =
            CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, NULL);
        ok = found ? CertDeleteCertificateFromStore(found) : TRUE;
    }
    CertFreeCertificateContext(cert);
    CertCloseStore(store, 0);
    printf("%s %s\n", argv[1], ok ? "ok" : "failed");
    return ok ? 0 : 6;
}

"""Reads a web form body the way a server would, with Python's email and urllib.parse, and prints what
it holds: one line per field, its name, file name, content type and payload, each as hex ("-" for none).

Usage: web_form_peer.py CONTENT_TYPE BODY_FILE
"""
import email.header
import email.parser
import email.policy
import sys
import urllib.parse


def show(text):
    if text is None:
        return "-"
    data = text.encode("utf-8") if isinstance(text, str) else text
    return data.hex() if data else "="


def words(raw):
    return None if raw is None else str(email.header.make_header(email.header.decode_header(raw)))


def main():
    content_type, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        body = f.read()
    if content_type == "application/x-www-form-urlencoded":
        for name, value in urllib.parse.parse_qsl(body.decode("ascii"), keep_blank_values=True, strict_parsing=bool(body),
                                                  encoding="latin-1"):
            print(show(name.encode("latin-1")), "-", "-", show(value.encode("latin-1")))
        return
    message = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(
        b"Content-Type: " + content_type.encode("ascii") + b"\r\n\r\n" + body)
    assert message.is_multipart(), "not multipart"
    assert not message.defects, message.defects
    for part in message.get_payload():
        assert part.get_content_disposition() == "form-data"
        print(show(words(part.get_param("name", header="content-disposition"))),
              show(words(part.get_param("filename", header="content-disposition"))),
              show(part.get("Content-Type")), show(part.get_payload(decode=True)))


if __name__ == "__main__":
    main()

"""An independent reader and writer of the backup container and the launch-lock
file, built only on Python's hashlib and the cryptography package.

  backup_peer.py open <container> <payload-out>            (password on stdin)
  backup_peer.py seal <payload> <iterations> <container-out> (password on stdin)
  backup_peer.py lock-verify <lock-file>                   (password on stdin; exit 0 match, 1 no match)
"""
import base64
import hashlib
import json
import os
import struct
import sys

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

HEADER = struct.Struct(">8sBBBBI16s12sQ")
assert HEADER.size == 52


def password():
    return sys.stdin.buffer.read().decode("utf-8").encode("utf-8")


def open_container(path, out):
    data = open(path, "rb").read()
    magic, version, kdf, cipher, reserved, iterations, salt, nonce, length = HEADER.unpack(data[:52])
    assert (magic, version, kdf, cipher, reserved) == (b"KSTRASBK", 1, 1, 1, 0)
    assert len(data) == 68 + length
    tag, ciphertext = data[52:68], data[68:]
    key = hashlib.pbkdf2_hmac("sha256", password(), salt, iterations, 32)
    plaintext = AESGCM(key).decrypt(nonce, ciphertext + tag, data[:52])
    open(out, "wb").write(plaintext)


def seal(path, iterations, out):
    plaintext = open(path, "rb").read()
    salt, nonce = os.urandom(16), os.urandom(12)
    header = HEADER.pack(b"KSTRASBK", 1, 1, 1, 0, iterations, salt, nonce, len(plaintext))
    key = hashlib.pbkdf2_hmac("sha256", password(), salt, iterations, 32)
    sealed = AESGCM(key).encrypt(nonce, plaintext, header)
    open(out, "wb").write(header + sealed[-16:] + sealed[:-16])


def lock_verify(path):
    raw = open(path, "rb").read()
    lock = json.loads(raw.decode("utf-8"))
    assert list(lock) == ["version", "algorithm", "iterations", "salt", "digest"]
    assert raw == json.dumps(lock, separators=(",", ":")).encode("ascii")
    assert lock["version"] == 1 and lock["algorithm"] == "pbkdf2-sha256"
    salt = base64.b64decode(lock["salt"], validate=True)
    digest = base64.b64decode(lock["digest"], validate=True)
    derived = hashlib.pbkdf2_hmac("sha256", password(), salt, lock["iterations"], 32)
    sys.exit(0 if derived == digest else 1)


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "open":
        open_container(sys.argv[2], sys.argv[3])
    elif command == "seal":
        seal(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    elif command == "lock-verify":
        lock_verify(sys.argv[2])
    else:
        sys.exit(f"unknown command {command}")

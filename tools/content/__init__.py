"""The content pipeline behind tools/build_content.py."""

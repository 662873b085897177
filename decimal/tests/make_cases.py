#!/usr/bin/env python3
"""Cases for the decimal arithmetic, computed with Python's decimal module and integers.

Writes one case a line, fields separated by one space, to the file named on the command line
(standard output without one):

    ADD a b sum          SUB a b difference    MUL a b product     CMP a b -1|0|1
    DIV a b quotient     MOD a b remainder     FLOOR a r   CEIL a r   TRUNC a r   FRAC a r
    NEG a r   ABS a r    ROUND a k r           ZONED a n scale HEX

The operands are texts as a person may type them (signs, leading zeros, trailing fraction zeros,
exponents up to the reader's bound of 4096); results are plain decimal texts in the normal form:
no exponent, no trailing fraction zeros, "0" for zero. The operands come from a seeded generator,
so every run writes the same file.
"""
import random
import sys
from decimal import (Context, Decimal, DivisionByZero, Inexact, InvalidOperation, Rounded,
                     setcontext)

# The operands' digit strings run to some thousands of digits.
if hasattr(sys, 'set_int_max_str_digits'):
    sys.set_int_max_str_digits(0)

MAX_EXPONENT = 4096
SEED = 20261216
RANDOM_PAIRS = 3000

# Wide enough for every exact result here (operands of at most about 4,900 digits); a result
# that did not fit would raise Inexact rather than come out rounded.
EXACT = Context(prec=30000, Emax=10**6, Emin=-10**6,
                traps=[Inexact, Rounded, DivisionByZero, InvalidOperation])
# Also for the operators, which would otherwise round to 28 digits.
setcontext(EXACT)


def normal(value):
    """The plain text of a value: no exponent, no trailing fraction zeros, '0' for zero."""
    text = format(value, 'f')
    if '.' in text:
        text = text.rstrip('0').rstrip('.')
    if text in ('-0', ''):
        text = '0'
    return text


def counts(value):
    """(digits, decimals, integer of the digit string) of |value| in the normal form."""
    if value == 0:
        return 0, 0, 0
    sign, digits, exponent = value.copy_abs().normalize(EXACT).as_tuple()
    digits = int(''.join(map(str, digits)))
    if exponent >= 0:
        digits *= 10 ** exponent
        return len(str(digits)), 0, digits
    decimals = -exponent
    return max(len(str(digits)), decimals), decimals, digits


def from_scaled(negative, integer, decimals):
    """The value (-1)^negative * integer * 10^-decimals."""
    value = EXACT.scaleb(Decimal(integer), -decimals)
    return EXACT.minus(value) if negative and integer != 0 else value


def divide(a, b):
    """The quotient truncated at S = n + s - A + Ad - Bd decimals, n = max(max(0, A - B) + 11, A)
    and s the digits of b from its first significant one; zero when b is zero."""
    if b == 0 or a == 0:
        return Decimal(0)
    total_a, decimals_a, integer_a = counts(a)
    total_b, decimals_b, integer_b = counts(b)
    s = len(str(integer_b))
    n = max(max(0, total_a - total_b) + 11, total_a)
    scale = n + s - total_a + decimals_a - decimals_b
    # |a| / |b| * 10^S = integer_a / integer_b * 10^(S + Bd - Ad) = ... * 10^(n + s - A)
    quotient = integer_a * 10 ** (n + s - total_a) // integer_b
    return from_scaled((a < 0) != (b < 0), quotient, scale)


def trunc(a):
    return a.to_integral_value(rounding='ROUND_DOWN', context=EXACT)


def modulo(a, b):
    if b == 0:
        return a
    whole = trunc(divide(a, b))
    if whole == 0:
        return a
    return EXACT.subtract(a, EXACT.multiply(whole, b))


def round_to(a, scale):
    """Halves away from zero."""
    total, decimals, integer = counts(a)
    if decimals <= scale:
        return a
    kept, rest = divmod(integer, 10 ** (decimals - scale))
    if 2 * rest >= 10 ** (decimals - scale):
        kept += 1
    return from_scaled(a < 0, kept, scale)


def zoned(a, n, scale):
    """The n bytes of a zoned decimal field with scale implied decimals, in hexadecimal."""
    total, decimals, integer = counts(a)
    if decimals <= scale:
        scaled = integer * 10 ** (scale - decimals)
    else:
        scaled, rest = divmod(integer, 10 ** (decimals - scale))
        if 2 * rest >= 10 ** (decimals - scale):
            scaled += 1
    digits = str(scaled % 10 ** n).rjust(n, '0')
    field = [0xF0 + int(d) for d in digits]
    if a < 0:
        field[-1] &= ~0x20
    return ''.join('%02X' % byte for byte in field)


def digit_run(rng, length, first_nonzero=True):
    text = ''.join(rng.choice('0123456789') for _ in range(length))
    if first_nonzero and length > 0:
        text = rng.choice('123456789') + text[1:]
    return text


def random_operand(rng):
    """A text as typed: sign, digits with or without a point, sometimes an exponent."""
    kind = rng.random()
    if kind < 0.45:
        length = rng.randint(1, 6)
    elif kind < 0.75:
        length = rng.randint(7, 40)
    elif kind < 0.95:
        length = rng.randint(100, 700)
    else:
        length = rng.randint(1, 3)
    digits = digit_run(rng, length, first_nonzero=rng.random() < 0.9)
    point = rng.randint(0, length)
    if rng.random() < 0.35:
        mantissa = digits
    elif point == 0:
        mantissa = '0.' + digits
    else:
        mantissa = digits[:point] + '.' + digits[point:]
    if rng.random() < 0.1:
        mantissa = '00' + mantissa
    if '.' in mantissa and rng.random() < 0.1:
        mantissa += '000'
    sign = rng.choice(['', '', '-', '+'])
    text = sign + mantissa
    roll = rng.random()
    if roll < 0.04:
        text += 'e%d' % rng.randint(3000, MAX_EXPONENT)
    elif roll < 0.08:
        text += 'e-%d' % rng.randint(3000, MAX_EXPONENT)
    elif roll < 0.2:
        text += 'e%d' % rng.randint(-30, 30)
    return text


SPECIAL = [
    '0', '-0', '0.000', '1', '-1', '2', '-2', '3', '-7', '7', '10', '0.5', '-0.5', '0.05',
    '1.5', '9.99', '-9.99', '999', '0.001', '12.5', '-12.5', '0.95', '2.345', '9.96',
    '1e4096', '-1e4096', '9.99e-4096', '1e-4096', '9.99e4096', '-1.5e-4000',
    '9' * 300, '-' + '9' * 300, '0.' + '3' * 500, '1' + '0' * 400 + '.' + '0' * 399 + '1',
]


def main():
    rng = random.Random(SEED)
    pairs = [(a, b) for a in SPECIAL for b in SPECIAL]
    # Divisions whose first estimate of a quotient digit is one too large even after the check
    # against the divisor's second digits, so that the remainder goes negative and is added back.
    pairs += [('500000000000000000000000001', '500000000000000000000000002'),
              ('250000000000000000000000002', '-250000000000000000000000003'),
              ('-1' + '0' * 30, '5' + '0' * 30 + '1')]
    for _ in range(RANDOM_PAIRS):
        a = random_operand(rng)
        b = random_operand(rng) if rng.random() < 0.9 else rng.choice(SPECIAL)
        pairs.append((a, b))
    operands = list(dict.fromkeys([a for pair in pairs for a in pair]))

    lines = []
    for a_text, b_text in pairs:
        a = Decimal(a_text)
        b = Decimal(b_text)
        lines.append('ADD %s %s %s' % (a_text, b_text, normal(EXACT.add(a, b))))
        lines.append('SUB %s %s %s' % (a_text, b_text, normal(EXACT.subtract(a, b))))
        lines.append('MUL %s %s %s' % (a_text, b_text, normal(EXACT.multiply(a, b))))
        lines.append('CMP %s %s %d' % (a_text, b_text, (a > b) - (a < b)))
        lines.append('DIV %s %s %s' % (a_text, b_text, normal(divide(a, b))))
        lines.append('MOD %s %s %s' % (a_text, b_text, normal(modulo(a, b))))
    for a_text in operands:
        a = Decimal(a_text)
        whole = trunc(a)
        lines.append('FLOOR %s %s' % (a_text, normal(a.to_integral_value('ROUND_FLOOR', EXACT))))
        lines.append('CEIL %s %s' % (a_text, normal(a.to_integral_value('ROUND_CEILING', EXACT))))
        lines.append('TRUNC %s %s' % (a_text, normal(whole)))
        lines.append('FRAC %s %s' % (a_text, normal(EXACT.subtract(a, whole))))
        lines.append('NEG %s %s' % (a_text, normal(EXACT.minus(a))))
        lines.append('ABS %s %s' % (a_text, normal(EXACT.abs(a))))
        for k in (0, 1, 2, rng.randint(3, 30)):
            lines.append('ROUND %s %d %s' % (a_text, k, normal(round_to(a, k))))
        for n, scale in ((1, 0), (5, 2), (12, 0), (rng.randint(1, 40), rng.randint(0, 20))):
            lines.append('ZONED %s %d %d %s' % (a_text, n, scale, zoned(a, n, scale)))

    out = open(sys.argv[1], 'w') if len(sys.argv) > 1 else sys.stdout
    with out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
